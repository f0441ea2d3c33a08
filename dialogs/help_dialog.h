#pragma once

#include <QDialog>
#include <QString>

class QTextEdit;

// The user guide, as plain text in a read-only view.
class HelpDialog : public QDialog
{
    Q_OBJECT

public:
    explicit HelpDialog(QWidget* parent = nullptr);

    // The guide with the diary file's real name put in.
    static QString guide_text();

    QTextEdit* text_view = nullptr;
};
