// Figures for the PDF export: bytes per page with and without a photo, time
// per page, and memory over a long export (it should stay flat, since notes
// are streamed one at a time).
//
//   bench_pdf_export [pages]      (default 60)

#include "app/korean_font.h"
#include "database_manager.h"
#include "report/pdf_exporter.h"
#include "report/pdf_report_widget.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace {

// A photo-like picture: soft colour fields with some grain, 1024 × 768,
// the largest a note keeps.
QByteArray photo_png()
{
    QImage image(1024, 768, QImage::Format_RGB32);
    // The fixed seed gives the same grain on each run, so file sizes can be compared between runs.
    QRandomGenerator noise(42);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const double u = x / 160.0;
            const double v = y / 120.0;
            // Grain runs from -12 to 11 and is added alike to the three channels, so it varies
            // brightness rather than hue. With the constants below, the channels stay between 58
            // and 241, and the clamp acts only if those are changed.
            const int grain = int(noise.bounded(24)) - 12;
            const int r = int(150 + 80 * std::sin(u + 0.7 * v)) + grain;
            const int g = int(160 + 70 * std::sin(0.6 * u - v + 1.0)) + grain;
            const int b = int(170 + 60 * std::cos(0.4 * u + 0.9 * v)) + grain;
            image.setPixel(x, y, qRgb(qBound(0, r, 255), qBound(0, g, 255), qBound(0, b, 255)));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Qt's own PNG writer does the encoding here, not `encode_photo_png`, so the stored size
    // printed at the end reflects that writer.
    image.save(&buffer, "PNG");
    return bytes;
}

// `field` includes the colon: for a line such as "VmRSS:   51200 kB", what follows it is trimmed
// and cut at the first space, giving 51200. Returns -1 where /proc is absent or the field is not
// listed.
long rss_kib(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    install_korean_font_substitution();
    QApplication::setFont(QFont(QStringLiteral("Malgun Gothic"), 10));
    // At least two days are needed because the single-page figures use day 0, without a photo, and
    // day 1, with one. An argument that is not a number parses as 0 and so becomes 2.
    const int pages = argc > 1 ? qMax(2, QString::fromLocal8Bit(argv[1]).toInt()) : 60;

    // Declared before the database so that it is destroyed after it, and the directory is removed
    // only once the database object is gone.
    QTemporaryDir dir;
    DatabaseManager db(dir.filePath(QStringLiteral("bench.db")));
    const qint64 user = *db.add_user(QStringLiteral("민지"));
    const qint64 text_only_user = *db.add_user(QStringLiteral("글만"));
    const QByteArray photo = photo_png();
    const QDate first(2025, 1, 1);
    for (int i = 0; i < pages; ++i) {
        // Both users get the same text on the same days, and only the first gets the photo, on odd
        // days. The second user's export is thus a baseline without photos; with 60 pages, 30 of
        // the first user's carry one.
        for (const qint64 owner : {user, text_only_user}) {
            db.save_note(owner, first.addDays(i).toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("엄마"),
                         QStringLiteral("오늘은 친구와 놀이터에서 재미있게 놀았다. 그네를 타고 미끄럼틀도 탔다 😀"),
                         QStringLiteral("내일은 더 일찍 일어나기!"), QStringLiteral("덧셈을 배웠다. 3 + 4 = 7"),
                         {QStringLiteral("슬픈"), QStringLiteral("피곤한")}, {QStringLiteral("기쁜")},
                         owner == user && i % 2 ? std::optional<QByteArray>(photo) : std::nullopt);
        }
    }

    PDFReportWidget page;
    PdfExportJob job;
    job.user_id = user;
    job.user_name = QStringLiteral("민지");

    // Each call overwrites one.pdf, so the size is taken before the next call. It also leaves
    // `job` in date mode, which is why the mode is set again before the full exports.
    auto one_page_bytes = [&](int day) {
        job.mode = QStringLiteral("date");
        job.date_text = first.addDays(day).toString(QStringLiteral("yyyy-MM-dd"));
        job.path = dir.filePath(QStringLiteral("one.pdf"));
        export_notes_pdf(db, page, job);
        return QFileInfo(job.path).size();
    };
    const qint64 without_photo = one_page_bytes(0);
    const qint64 with_photo = one_page_bytes(1);

    job.mode = QStringLiteral("all");
    job.user_id = text_only_user;
    job.path = dir.filePath(QStringLiteral("text.pdf"));
    QElapsedTimer text_timer;
    text_timer.start();
    const int text_pages = export_notes_pdf(db, page, job).pages;
    const qint64 text_elapsed = text_timer.elapsed();
    const qint64 text_bytes = QFileInfo(job.path).size();

    job.user_id = user;
    job.path = dir.filePath(QStringLiteral("all.pdf"));
    QList<long> rss;
    QElapsedTimer timer;
    timer.start();
    // Sampling happens inside the timed export, so its cost is part of the elapsed time; once in
    // ten pages keeps that share small. A count of 0 would pass the modulo test and is excluded.
    // Below ten pages the list stays empty.
    const PdfExportResult result = export_notes_pdf(db, page, job, [&](int done, int) {
        if (done > 0 && done % 10 == 0)
            rss << rss_kib("VmRSS:");
        return true;
    });
    const qint64 elapsed = timer.elapsed();

    QTextStream out(stdout);
    out << "photo stored as PNG:       " << photo.size() / 1024 << " KiB, 1024 x 768\n";
    out << "one page without photo:    " << without_photo / 1024 << " KiB (whole file)\n";
    out << "one page with photo:       " << with_photo / 1024 << " KiB (whole file)\n";
    out << "export of " << text_pages << " pages without photo: " << text_elapsed << " ms, "
        << (text_pages ? text_elapsed / text_pages : 0) << " ms per page, " << text_bytes / 1024 << " KiB, "
        << (text_pages ? text_bytes / text_pages / 1024 : 0) << " KiB per page\n";
    // Whole-number division rounds down, so 2390 ms over 60 pages prints as 39; an export of no
    // pages prints 0 instead of dividing by zero.
    out << "export of " << result.pages << " pages (half with photo): " << elapsed << " ms, "
        << (result.pages ? elapsed / result.pages : 0) << " ms per page, "
        << QFileInfo(job.path).size() / 1024 << " KiB\n";
    out << "resident memory every 10 pages (KiB):";
    for (long kib : rss)
        out << ' ' << kib;
    // VmHWM is the peak of the whole process so far, including building the photo, filling the
    // database and the earlier exports, not of the last export alone.
    out << "\npeak resident memory:      " << rss_kib("VmHWM:") << " KiB\n";
    // Only the last, mixed export decides the exit code.
    return result.status == PdfExportResult::Status::Written ? 0 : 1;
}
