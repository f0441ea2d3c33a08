// Writing the PDF: our exporter against the plain path, which grabs the
// 900-pixel page as a picture and stretches it over the printable width of an
// A4 sheet at 300 dpi; and the memory an export of ten years needs against one
// of a month, each measured in a process of its own.
#include "bench_support.h"
#include "store/database_manager.h"
#include "report/pdf_exporter.h"
#include "report/pdf_report_widget.h"
#include "store/store_error.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QProcess>

#include <cstdio>

namespace {

constexpr int PRINT_DPI = 300;
constexpr double MAX_BYTES_RATIO = 1.20;
const QString CHILD_COMMAND = QStringLiteral("--export-child");

// A year of one child's notes, every photo a picture of its own, so that no
// page's photo can be shared with another's in the file.
SampleDiaryPlan export_plan(const BenchContext& ctx)
{
    if (ctx.quick())
        return ctx.large_plan();
    SampleDiaryPlan plan;
    plan.users = 1;
    plan.observers = 2;
    plan.years = 1;
    plan.photo_share = 0.7;
    plan.photo_pool = 0;
    return plan;
}

qint64 first_user(DatabaseManager& db, const QString& path)
{
    const QList<NamedEntry> users = db.get_users();
    if (users.isEmpty())
        throw BenchFailure(QStringLiteral("the sample diary %1 has no users").arg(path));
    return users.first().id;
}

// One user's notes of one period, to be written to `path`.
struct ExportJob
{
    qint64 user_id = 0;
    Period period;
    QString user_name;
    QString path;
};

ExportJob job_for(DatabaseManager& db, const QString& diary, const QString& mode, const QDate& day,
                  const QString& out)
{
    return {first_user(db, diary), Period::from_mode(mode, day), sample_user_name(0), out};
}

struct ExportRun
{
    int pages = 0;
    qint64 bytes = 0;
    double seconds = 0;
    int photos = 0; // counted by the plain path only
};

ExportRun our_export(DatabaseManager& db, PDFReportWidget& page, const ExportJob& job)
{
    QElapsedTimer timer;
    timer.start();
    const PdfExportResult result = PdfExport(db, job.user_id, job.period, job.user_name).write(page, job.path);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (result.status != PdfExportResult::Status::Written)
        throw BenchFailure(QStringLiteral("the export failed: %1").arg(result.error));
    return {result.pages, QFileInfo(job.path).size(), seconds};
}

// Each page as the toolkit's widget grab, scaled up with smooth filtering to
// the largest size that fits the printable area, and drawn at its top,
// centred. Notes are streamed as ours are, so that only the drawing differs.
ExportRun plain_export(DatabaseManager& db, PDFReportWidget& page, const ExportJob& job)
{
    QElapsedTimer timer;
    timer.start();
    QFile file(job.path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw BenchFailure(QStringLiteral("cannot write %1").arg(job.path));
    int pages = 0;
    int photos = 0;
    {
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Portrait);
        writer.setResolution(PRINT_DPI);
        QPainter painter;
        if (!painter.begin(&writer))
            throw BenchFailure(QStringLiteral("the plain path cannot begin a PDF"));
        const QRect printable = writer.pageLayout().paintRectPixels(PRINT_DPI);
        db.for_each_filtered_note(job.user_id, job.period,
                                  [&](const NoteRow& row) {
                                      const NoteData note = NoteData::from_row(row);
                                      photos += note.photo_data.has_value();
                                      page.update_content(note, job.user_name);
                                      page.adjustSize();
                                      if (pages > 0)
                                          writer.newPage();
                                      QImage image = page.grab().toImage();
                                      image.setDevicePixelRatio(1);
                                      const QImage scaled = image.scaled(printable.size(), Qt::KeepAspectRatio,
                                                                         Qt::SmoothTransformation);
                                      painter.drawImage(QPoint((printable.width() - scaled.width()) / 2, 0), scaled);
                                      ++pages;
                                      return true;
                                  });
        painter.end();
    }
    file.close();
    return {pages, QFileInfo(job.path).size(), double(timer.nsecsElapsed()) / 1e9, photos};
}

QString format_rate(double pages_per_second)
{
    return QString::number(pages_per_second, 'f', 2) + QStringLiteral("pages/s");
}

QList<CaseLine> export_case(BenchContext& ctx)
{
    const SampleDiaryPlan plan = export_plan(ctx);
    const QString diary = ctx.diary(plan);
    DatabaseManager db(diary);
    PDFReportWidget page;
    // A month of the small diary in the quick run; the whole year otherwise.
    const ExportJob ours_job = job_for(db, diary, ctx.quick() ? QStringLiteral("month") : QStringLiteral("year"),
                                          plan.last_day, ctx.scratch_path(QStringLiteral("ours.pdf")));
    ExportJob plain_job = ours_job;
    plain_job.path = ctx.scratch_path(QStringLiteral("plain.pdf"));
    const int expected = db.count_filtered_notes(ours_job.user_id, ours_job.period);

    std::vector<double> ours_seconds;
    std::vector<double> plain_seconds;
    ExportRun ours;
    ExportRun plain;
    auto run_ours = [&] {
        ours = our_export(db, page, ours_job);
        ours_seconds.push_back(ours.seconds);
    };
    auto run_plain = [&] {
        plain = plain_export(db, page, plain_job);
        plain_seconds.push_back(plain.seconds);
    };
    for (int r = 0; r < ctx.reps(3, 1); ++r) {
        if (r % 2 == 0) {
            run_ours();
            run_plain();
        } else {
            run_plain();
            run_ours();
        }
    }
    if (ours.pages != expected || plain.pages != expected)
        throw BenchFailure(QStringLiteral("%1 notes, but our export wrote %2 pages and the plain path %3")
                               .arg(expected)
                               .arg(ours.pages)
                               .arg(plain.pages));

    const double ours_rate = ours.pages / median(ours_seconds);
    const double plain_rate = plain.pages / median(plain_seconds);
    const double ours_page_bytes = double(ours.bytes) / ours.pages;
    const double plain_page_bytes = double(plain.bytes) / plain.pages;
    const double bytes_ratio = ours_page_bytes / plain_page_bytes;

    CaseLine line;
    line.name = QStringLiteral("export");
    line.ours = format_rate(ours_rate);
    line.baseline = format_rate(plain_rate);
    line.ratio = ours_rate / plain_rate;
    line.goal = Goal::least(1.20);
    line.side_conditions_met = bytes_ratio <= MAX_BYTES_RATIO;
    line.detail = QStringLiteral("%1 pages (%2 with a photo), %3 times each; bytes per page %4 vs %5 "
                                 "(%6, goal <=%7)")
                      .arg(expected)
                      .arg(plain.photos)
                      .arg(ours_seconds.size())
                      .arg(format_bytes(ours_page_bytes), format_bytes(plain_page_bytes))
                      .arg(bytes_ratio, 0, 'f', 3)
                      .arg(MAX_BYTES_RATIO, 0, 'f', 2);
    QFile::remove(ours_job.path);
    QFile::remove(plain_job.path);
    return {line};
}

long peak_rss_kib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

struct ChildFigures
{
    int pages = 0;
    long peak_kib = 0;
    double seconds = 0;
};

// Runs one export in a fresh process of this program and reads its peak memory.
ChildFigures export_in_child(const QString& diary, const QString& mode, const QDate& day, const QString& out)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(),
                {CHILD_COMMAND, diary, mode, day.toString(QStringLiteral("yyyy-MM-dd")), out});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        throw BenchFailure(QStringLiteral("the export of '%1' in a child process failed").arg(mode));
    QFile::remove(out);
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    ChildFigures figures;
    figures.pages = fields.value(0).toInt();
    figures.peak_kib = fields.value(1).toLong();
    figures.seconds = double(timer.nsecsElapsed()) / 1e9;
    if (figures.pages <= 0 || figures.peak_kib <= 0)
        throw BenchFailure(QStringLiteral("the child process exporting '%1' reported nothing usable").arg(mode));
    return figures;
}

QList<CaseLine> export_memory_case(BenchContext& ctx)
{
    // The decade-long diary, its photos drawn from a pool: every page still
    // decodes and writes its photo anew, so the pool changes the file's
    // content, not what the export holds in memory.
    const SampleDiaryPlan plan = ctx.large_plan();
    const QString diary = ctx.diary(plan);
    const QString large_mode = ctx.quick() ? QStringLiteral("month") : QStringLiteral("all");
    const QString small_mode = ctx.quick() ? QStringLiteral("date") : QStringLiteral("month");
    const ChildFigures small =
        export_in_child(diary, small_mode, plan.last_day, ctx.scratch_path(QStringLiteral("small.pdf")));
    const ChildFigures large =
        export_in_child(diary, large_mode, plan.last_day, ctx.scratch_path(QStringLiteral("large.pdf")));

    CaseLine line;
    line.name = QStringLiteral("export-memory");
    line.ours = format_bytes(large.peak_kib * 1024.0);
    line.baseline = format_bytes(small.peak_kib * 1024.0);
    line.ratio = double(large.peak_kib) / double(small.peak_kib);
    line.goal = Goal::most(1.20);
    line.detail = QStringLiteral("peak resident memory of a process exporting %1 pages (%2 s) vs %3 pages (%4 s)")
                      .arg(large.pages)
                      .arg(large.seconds, 0, 'f', 0)
                      .arg(small.pages)
                      .arg(small.seconds, 0, 'f', 1);
    return {line};
}

} // namespace

QList<BenchCase> export_cases()
{
    return {{QStringLiteral("export"), export_case}, {QStringLiteral("export-memory"), export_memory_case}};
}

bool is_export_child(const QStringList& arguments)
{
    return arguments.value(1) == CHILD_COMMAND;
}

int export_child_main(const QStringList& arguments)
{
    // program, command, diary, mode, reference date, output
    if (arguments.size() != 6) {
        std::fprintf(stderr, "doran-bench %s: expects a diary, a mode, a date and an output file\n",
                     qPrintable(CHILD_COMMAND));
        return 2;
    }
    const QString diary = arguments.at(2);
    const QDate day = QDate::fromString(arguments.at(4), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid()) {
        std::fprintf(stderr, "doran-bench %s: not a date: %s\n", qPrintable(CHILD_COMMAND), qPrintable(arguments.at(4)));
        return 2;
    }
    try {
        DatabaseManager db(diary);
        PDFReportWidget page;
        const ExportRun run = our_export(db, page, job_for(db, diary, arguments.at(3), day, arguments.at(5)));
        std::fprintf(stdout, "%d %ld\n", run.pages, peak_rss_kib());
        return 0;
    } catch (const StoreError& e) {
        std::fprintf(stderr, "doran-bench %s: %s\n", qPrintable(CHILD_COMMAND), e.message().toUtf8().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "doran-bench %s: %s\n", qPrintable(CHILD_COMMAND), e.what());
    }
    return 1;
}
