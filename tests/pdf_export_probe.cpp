// Exports one user's notes of a diary to a PDF as the program does, in the
// locale this process was started in, so that a test can read the file back
// under each locale. Arguments: the diary, the PDF, and the Korean font the
// desktop is to have, or "" for the program's own choice among those
// installed; then, for a PDF that begins with its summary page, the period
// ("date", "month", "year", "all") and its reference day (yyyy-MM-dd).
// Without them, all notes without a summary. Exit status 0 when the file
// was written.
#include "app/start_up.h"
#include "report/pdf_exporter.h"
#include "report/pdf_report_widget.h"
#include "store/database_manager.h"

#include <QApplication>
#include <QFont>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 4 && argc != 6)
        return 2;
    prepare_application(app);
    const QString font = QString::fromUtf8(argv[3]);
    if (!font.isEmpty()) {
        // A desktop that has only this Korean font: "Malgun Gothic", which
        // the pages ask for, comes to it as to the program's own choice.
        const QString wanted = QStringLiteral("Malgun Gothic");
        QFont::removeSubstitutions(wanted);
        QFont::insertSubstitutions(wanted, {font, QStringLiteral("Noto Color Emoji")});
    }
    try {
        DatabaseManager db(QString::fromLocal8Bit(argv[1]));
        const QList<NamedEntry> users = db.get_users();
        if (users.isEmpty())
            return 1;
        PDFReportWidget page;
        const bool summary = argc == 6;
        const Period period =
            summary ? Period::from_mode(QString::fromUtf8(argv[4]),
                                        QDate::fromString(QString::fromUtf8(argv[5]), QStringLiteral("yyyy-MM-dd")))
                    : Period::from_mode(QStringLiteral("all"), QDate::currentDate());
        PdfExport exporter(db, users.first().id, period, users.first().name,
                           summary ? SummaryPage::With : SummaryPage::Without);
        const PdfExportResult result = exporter.write(page, QString::fromLocal8Bit(argv[2]));
        if (result.status != PdfExportResult::Status::Written) {
            std::fprintf(stderr, "not written: %s\n", qPrintable(result.error));
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
