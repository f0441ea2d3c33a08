// Writing the PDF: our exporter against the floor of a page (its stored PNG
// decoded on a second thread while the page before is drawn, as ours does,
// and drawn, its texts drawn as text, one page per note), in pages per
// second and in bytes per page; the page's 900-pixel grab drawn straight
// into its place is in the details; what the summary page adds to an export
// against one note's page; and the memory an export of ten years needs
// against one of a month, each measured in a process of its own.
#include "bench_support.h"
#include "store/database_manager.h"
#include "report/pdf_exporter.h"
#include "report/pdf_report_widget.h"
#include "report/colour_text_device.h"
#include "report/report_photo.h"
#include "report/summary_page.h"
#include "store/moods.h"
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
#include <QPushButton>
#include <QLabel>
#include <QLayout>
#include <QStyle>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace {

constexpr int PRINT_DPI = 300;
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
    int photos = 0; // counted by the floors only
};

ExportRun our_export(DatabaseManager& db, PDFReportWidget& page, const ExportJob& job,
                     SummaryPage summary = SummaryPage::Without)
{
    QElapsedTimer timer;
    timer.start();
    const PdfExportResult result = PdfExport(db, job.user_id, job.period, job.user_name, summary).write(page, job.path);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (result.status != PdfExportResult::Status::Written)
        throw BenchFailure(QStringLiteral("the export failed: %1").arg(result.error));
    return {result.pages, QFileInfo(job.path).size(), seconds};
}

// The same boxes of the page as ours fills, in page pixels: where the floor
// puts the same texts and photo.
struct PageBoxes
{
    QRect date;
    QRect observer;
    QRect user;
    QRect texts[3];
    QRect photo;
    QList<QRect> moods;
};

QRect on_page(const PDFReportWidget& page, const QWidget* widget)
{
    return QRect(widget->mapTo(&page, QPoint(0, 0)), widget->size());
}

PageBoxes page_boxes(PDFReportWidget& page)
{
    page.ensurePolished();
    page.layout()->activate();
    PageBoxes boxes;
    boxes.date = on_page(page, page.date_label());
    boxes.observer = on_page(page, page.obs_label());
    boxes.user = on_page(page, page.user_label());
    boxes.texts[0] = on_page(page, page.t_emo());
    boxes.texts[1] = on_page(page, page.t_grow());
    boxes.texts[2] = on_page(page, page.t_learn());
    boxes.photo = on_page(page, page.t_photo());
    for (const QList<QPushButton*>* buttons : {&page.low_buttons(), &page.high_buttons()}) {
        for (const QPushButton* button : *buttons)
            boxes.moods << on_page(page, button);
    }
    return boxes;
}

// Text as the PDF writer can show it by itself: colour emoji, which only our
// own pictures print, are left out, so the floor does less than ours.
QString printable(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x2000 || (c >= 0x3000 && c < 0xFE00))
            out.append(QString::fromUcs4(&c, 1));
    }
    return out;
}

using PagePainter = std::function<void(QPainter&, const NoteData&, const QImage& photo)>;

// A PDF of A4 pages at 300 dpi on `job.path`, one page per note of the job,
// streamed from the diary as ours are; `paint` draws a note's page onto the
// painter, which takes page pixels. With `decode_ahead`, the next note's
// stored PNG is decoded by the toolkit's reader on a second thread while a
// page is painted, as ours decodes it, so that both sides use the same two
// cores and the machine's load falls on both alike.
ExportRun stream_pages(DatabaseManager& db, PDFReportWidget& page, const ExportJob& job, bool decode_ahead,
                       const PagePainter& paint)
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
            throw BenchFailure(QStringLiteral("a floor cannot begin a PDF"));
        const QRect target = report_page_target(writer.pageLayout(), PRINT_DPI, page.size());
        QThreadPool decoder;
        decoder.setMaxThreadCount(1);
        decoder.setExpiryTimeout(-1);
        struct Pending
        {
            NoteData note;
            std::future<QImage> photo;
        };
        std::unique_ptr<Pending> pending;
        const auto paint_pending = [&] {
            if (pages > 0)
                writer.newPage();
            painter.save();
            painter.translate(target.topLeft());
            painter.scale(qreal(target.width()) / page.width(), qreal(target.width()) / page.width());
            paint(painter, pending->note, pending->photo.get());
            painter.restore();
            ++pages;
        };
        db.for_each_filtered_note(job.user_id, job.period, [&](const NoteData& note) {
            photos += note.photo_data.has_value();
            auto next = std::make_unique<Pending>();
            next->note = note;
            const std::optional<QByteArray> stored = decode_ahead ? note.photo_data : std::nullopt;
            auto task = std::make_shared<std::packaged_task<QImage()>>([stored] {
                QImage photo;
                if (stored)
                    photo.loadFromData(*stored);
                return photo;
            });
            next->photo = task->get_future();
            decoder.start([task] { (*task)(); });
            if (pending)
                paint_pending();
            pending = std::move(next);
            return true;
        });
        if (pending)
            paint_pending();
        painter.end();
    }
    file.close();
    return {pages, QFileInfo(job.path).size(), double(timer.nsecsElapsed()) / 1e9, photos};
}

// The least a page takes: its stored PNG decoded and drawn at full detail
// into the photo's place, and its texts drawn as text into the same boxes,
// with no widget, style or colour emoji in between.
ExportRun floor_export(DatabaseManager& db, PDFReportWidget& page, const ExportJob& job)
{
    const PageBoxes boxes = page_boxes(page);
    QFont text_font(QStringLiteral("Malgun Gothic"));
    text_font.setPixelSize(15);
    QFont header_font = text_font;
    header_font.setPixelSize(18);
    header_font.setBold(true);
    QFont mood_font = text_font;
    mood_font.setPixelSize(13);
    const QSize photo_box(380, 280);
    return stream_pages(db, page, job, true, [&](QPainter& painter, const NoteData& note, const QImage& photo) {
        painter.setFont(header_font);
        painter.drawText(boxes.date, Qt::AlignLeft | Qt::AlignVCenter, note.stored_date);
        painter.drawText(boxes.observer, Qt::AlignLeft | Qt::AlignVCenter, printable(note.observer));
        painter.drawText(boxes.user, Qt::AlignLeft | Qt::AlignVCenter, job.user_name);
        painter.setFont(text_font);
        const QString texts[3] = {note.emotion, note.growth, note.learning};
        for (int i = 0; i < 3; ++i)
            painter.drawText(boxes.texts[i], Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap, printable(texts[i]));
        painter.setFont(mood_font);
        const QStringList words = MOODS_LOW + MOODS_HIGH;
        for (int i = 0; i < boxes.moods.size() && i < words.size(); ++i) {
            const bool checked = note.mood_low.contains(words.at(i)) || note.mood_high.contains(words.at(i));
            painter.setPen(checked ? Qt::black : Qt::gray);
            painter.drawText(boxes.moods.at(i), Qt::AlignCenter, words.at(i));
        }
        painter.setPen(Qt::black);
        if (!photo.isNull()) {
            const QSize fitted = photo.size().scaled(photo_box, Qt::KeepAspectRatio);
            const QRect place = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, fitted, boxes.photo);
            painter.drawImage(place, photo);
        }
    });
}

// For bytes: the page as the toolkit's widget grab, its 900 pixels drawn
// straight into the page's rectangle, which the viewer scales.
ExportRun raster_export(DatabaseManager& db, PDFReportWidget& page, const ExportJob& job)
{
    return stream_pages(db, page, job, false, [&](QPainter& painter, const NoteData& note, const QImage&) {
        page.update_content(note, job.user_name);
        QImage image = page.grab().toImage();
        image.setDevicePixelRatio(1);
        painter.drawImage(QRect(QPoint(0, 0), page.size()), image);
    });
}

QString format_rate(double pages_per_second)
{
    return QString::number(pages_per_second, 'f', 2) + QStringLiteral("pages/s");
}

// Our export of one user's month or year against the floor, alternately,
// and once the raster page for the bytes each page takes.
QList<CaseLine> export_period_case(BenchContext& ctx, const QString& name, const QString& mode, int reps)
{
    const SampleDiaryPlan plan = export_plan(ctx);
    const QString diary = ctx.diary(plan);
    DatabaseManager db(diary);
    PDFReportWidget page;
    const ExportJob ours_job = job_for(db, diary, mode, plan.last_day, ctx.scratch_path(QStringLiteral("ours.pdf")));
    ExportJob floor_job = ours_job;
    floor_job.path = ctx.scratch_path(QStringLiteral("floor.pdf"));
    ExportJob raster_job = ours_job;
    raster_job.path = ctx.scratch_path(QStringLiteral("raster.pdf"));
    const int expected = db.count_filtered_notes(ours_job.user_id, ours_job.period);

    std::vector<double> ours_seconds;
    std::vector<double> floor_seconds;
    ExportRun ours;
    ExportRun floor;
    for (int r = 0; r < reps; ++r) {
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == (r % 2 == 0)) {
                ours = our_export(db, page, ours_job);
                ours_seconds.push_back(ours.seconds);
            } else {
                floor = floor_export(db, page, floor_job);
                floor_seconds.push_back(floor.seconds);
            }
        }
    }
    const ExportRun raster = raster_export(db, page, raster_job);
    if (ours.pages != expected || floor.pages != expected || raster.pages != expected)
        throw BenchFailure(QStringLiteral("%1 notes, but our export wrote %2 pages, the floor %3, the raster page %4")
                               .arg(expected)
                               .arg(ours.pages)
                               .arg(floor.pages)
                               .arg(raster.pages));

    const double ours_rate = ours.pages / median(ours_seconds);
    const double floor_rate = floor.pages / median(floor_seconds);
    const double ours_page_bytes = double(ours.bytes) / ours.pages;
    const double floor_page_bytes = double(floor.bytes) / floor.pages;
    const double raster_page_bytes = double(raster.bytes) / raster.pages;
    const auto spread = [](std::vector<double> seconds, int pages) {
        const auto [low, high] = std::minmax_element(seconds.begin(), seconds.end());
        return QStringLiteral("%1-%2").arg(pages / *high, 0, 'f', 2).arg(pages / *low, 0, 'f', 2);
    };

    CaseLine speed;
    speed.name = name;
    speed.ours = format_rate(ours_rate);
    speed.baseline = format_rate(floor_rate);
    speed.ratio = ours_rate / floor_rate;
    speed.goal = Goal::least(1.00);
    speed.detail = QStringLiteral("%1 pages (%2 with a photo), %3 times each, alternately; pages/s ours %4, "
                                  "floor %5")
                       .arg(expected)
                       .arg(floor.photos)
                       .arg(reps)
                       .arg(spread(ours_seconds, ours.pages), spread(floor_seconds, floor.pages));

    CaseLine bytes;
    bytes.name = name + QStringLiteral("-bytes");
    bytes.ours = format_bytes(ours_page_bytes);
    bytes.baseline = format_bytes(floor_page_bytes);
    bytes.ratio = ours_page_bytes / floor_page_bytes;
    bytes.goal = Goal::most(1.05);
    bytes.detail = QStringLiteral("bytes per page against the floor's vector page above (the same photo, the texts "
                                  "as text, no colour emoji); the page's 900-pixel grab drawn into its place "
                                  "takes %1 per page (%2), at %3")
                       .arg(format_bytes(raster_page_bytes))
                       .arg(ours_page_bytes / raster_page_bytes, 0, 'f', 2)
                       .arg(format_rate(raster.pages / raster.seconds));
    QFile::remove(ours_job.path);
    QFile::remove(floor_job.path);
    QFile::remove(raster_job.path);
    return {speed, bytes};
}

QList<CaseLine> export_month_case(BenchContext& ctx)
{
    return export_period_case(ctx, QStringLiteral("export-month"), QStringLiteral("month"), ctx.reps(7, 1));
}

QList<CaseLine> export_year_case(BenchContext& ctx)
{
    // A day in the quick run, whose diary is small.
    return export_period_case(ctx, QStringLiteral("export-year"),
                              ctx.quick() ? QStringLiteral("date") : QStringLiteral("year"), ctx.reps(4, 1));
}

// The summary page's cost: the export of a month with it and without it,
// alternately, the difference of their medians against the time of one
// note's page (the median export without it over its pages).
QList<CaseLine> export_summary_case(BenchContext& ctx)
{
    const SampleDiaryPlan plan = export_plan(ctx);
    const QString diary = ctx.diary(plan);
    DatabaseManager db(diary);
    PDFReportWidget page;
    const ExportJob job = job_for(db, diary, QStringLiteral("month"), plan.last_day,
                                  ctx.scratch_path(QStringLiteral("summary.pdf")));
    const auto run = [&](SummaryPage summary) {
        QElapsedTimer timer;
        timer.start();
        const PdfExportResult result =
            PdfExport(db, job.user_id, job.period, job.user_name, summary).write(page, job.path);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (result.status != PdfExportResult::Status::Written)
            throw BenchFailure(QStringLiteral("the export failed: %1").arg(result.error));
        return std::make_pair(result, seconds);
    };

    // Once unmeasured, so that neither side pays for loading the fonts and
    // examining the emoji that every export after it finds ready.
    run(SummaryPage::With);
    const int reps = ctx.reps(9, 1);
    std::vector<double> with_seconds;
    std::vector<double> without_seconds;
    int notes = 0;
    int with_pages = 0;
    for (int r = 0; r < reps; ++r) {
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == (r % 2 == 0)) {
                const auto [result, seconds] = run(SummaryPage::With);
                with_pages = result.pages;
                with_seconds.push_back(seconds);
            } else {
                const auto [result, seconds] = run(SummaryPage::Without);
                notes = result.pages;
                without_seconds.push_back(seconds);
            }
        }
    }
    if (notes <= 0 || with_pages != notes + 1)
        throw BenchFailure(QStringLiteral("%1 pages with the summary, %2 without").arg(with_pages).arg(notes));
    QFile::remove(job.path);

    // Each round's two exports ran one after the other, so the machine's
    // other work weighs on both alike: the median of the rounds' differences
    // is the page's cost. Below zero it is lost in the noise of the rounds,
    // and shown as it came out.
    std::vector<double> added_seconds;
    for (int r = 0; r < reps; ++r)
        added_seconds.push_back(with_seconds.at(r) - without_seconds.at(r));
    const double added = median(added_seconds);
    const double per_page = median(without_seconds) / notes;

    // The page alone, for the details: its figures read, and painted on a
    // sheet of its own (the sheet's fonts written with it), the median of
    // as many runs.
    std::vector<double> read_ms;
    std::vector<double> paint_ms;
    for (int r = 0; r < reps; ++r) {
        QElapsedTimer alone;
        alone.start();
        const PeriodSummary summary = read_period_summary(db, job.user_id, job.period, job.user_name);
        read_ms.push_back(double(alone.nsecsElapsed()) / 1e6);
        alone.restart();
        {
            QPdfWriter writer(job.path);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setResolution(PRINT_DPI);
            QPainter painter(&writer);
            const QRect target = report_page_target(writer.pageLayout(), PRINT_DPI, page.size());
            const qreal scale = qreal(target.width()) / page.width();
            painter.scale(scale, scale);
            ColourTextMemory memory;
            ColourTextDevice device(painter, page.size(), scale, memory);
            QPainter forward(&device);
            paint_summary_page(forward, page.size(), summary);
        }
        paint_ms.push_back(double(alone.nsecsElapsed()) / 1e6);
    }
    QFile::remove(job.path);

    CaseLine line;
    line.name = QStringLiteral("export-summary");
    line.ours = format_ms(added * 1000);
    line.baseline = format_ms(per_page * 1000);
    line.ratio = added / per_page;
    line.goal = Goal::most(2.00);
    const auto spread = [](std::vector<double> seconds) {
        const auto [low, high] = std::minmax_element(seconds.begin(), seconds.end());
        return QStringLiteral("%1-%2 s").arg(*low, 0, 'f', 3).arg(*high, 0, 'f', 3);
    };
    const auto [fewest, most] = std::minmax_element(added_seconds.begin(), added_seconds.end());
    line.detail = QStringLiteral("time the summary page adds to the export of a month (%1 notes) vs the time of one "
                                 "note's page; %2 rounds of both, alternately: with it %3, without %4, differences "
                                 "%5 to %6 ms; the page alone: figures read in %7, painted on a sheet of its own in %8")
                      .arg(notes)
                      .arg(reps)
                      .arg(spread(with_seconds), spread(without_seconds))
                      .arg(*fewest * 1000, 0, 'f', 0)
                      .arg(*most * 1000, 0, 'f', 0)
                      .arg(format_ms(median(read_ms)), format_ms(median(paint_ms)));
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
    line.detail = QStringLiteral("peak resident memory of a process exporting %1 pages (%2 s) vs %3 pages (%4 s), "
                                 "each after its summary page")
                      .arg(large.pages)
                      .arg(large.seconds, 0, 'f', 0)
                      .arg(small.pages)
                      .arg(small.seconds, 0, 'f', 1);
    return {line};
}

} // namespace

QList<BenchCase> export_cases()
{
    return {{QStringLiteral("export-month"), export_month_case},
            {QStringLiteral("export-year"), export_year_case},
            {QStringLiteral("export-summary"), export_summary_case},
            {QStringLiteral("export-memory"), export_memory_case}};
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
        // With the summary page, whose figures of ten years must not cost
        // more memory than those of a month either.
        const ExportRun run = our_export(db, page, job_for(db, diary, arguments.at(3), day, arguments.at(5)),
                                         SummaryPage::With);
        std::fprintf(stdout, "%d %ld\n", run.pages, peak_rss_kib());
        return 0;
    } catch (const StoreError& e) {
        std::fprintf(stderr, "doran-bench %s: %s\n", qPrintable(CHILD_COMMAND), e.message().toUtf8().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "doran-bench %s: %s\n", qPrintable(CHILD_COMMAND), e.what());
    }
    return 1;
}
