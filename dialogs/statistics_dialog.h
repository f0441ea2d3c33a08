#pragma once

#include "store/note_records.h"

#include <QDialog>
#include <QString>

class QGroupBox;

// How often each mood word was chosen over a period: one box per vocabulary,
// most frequent first, medals for the first three.
class StatisticsDialog : public QDialog
{
    Q_OBJECT

public:
    StatisticsDialog(const QString& title_str, MoodCounts low_stats, MoodCounts high_stats,
                     QWidget* parent = nullptr);

    QGroupBox* create_stat_box(const QString& title_text, MoodCounts stats, const QString& style_name);
};
