#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

// The program's name and version, its credits and the rights notice: the
// licence (GPL-3.0-or-later), that there is no warranty, and where the
// licence's text is.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);

    static QString credits_text();
    static QString rights_text(const QDate& today);
};
