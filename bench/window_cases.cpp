// What a person waits for in the windows, against the least that shows the
// same: a day picked in the main window against decoding that day's photo,
// and a day whose note holds megabytes of text against one with a short
// note; the statistics window against a plain dialog of the same rows; the
// calendar window against a plain calendar with the same marks.
#include "bare_sqlite.h"
#include "bench_support.h"
#include "app/doran_diary_app.h"
#include "dialogs/calendar_dialog.h"
#include "dialogs/statistics_dialog.h"
#include "dialogs/mood_trend_view.h"
#include "uikit/prompts.h"

#include <QApplication>
#include <QFileInfo>
#include <QThread>
#include <QCalendarWidget>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QDir>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QTextEdit>
#include <QVBoxLayout>

#include <unordered_set>

namespace {

std::string utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

qint64 first_user(DatabaseManager& db)
{
    const QList<NamedEntry> users = db.get_users();
    if (users.isEmpty())
        throw BenchFailure(QStringLiteral("the sample diary has no users"));
    return users.first().id;
}

// Counts the paint events of a window and of everything in it.
class PaintCount : public QObject
{
public:
    explicit PaintCount(QWidget* window)
        : window_(window)
    {
        qApp->installEventFilter(this);
    }
    ~PaintCount() override { qApp->removeEventFilter(this); }
    int count() const { return count_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window() == window_)
            ++count_;
        return false;
    }

private:
    QWidget* window_;
    int count_ = 0;
};

// Shows a window and returns once it has painted; the platform draws it on
// the next turn of the event loop.
void show_painted(QWidget& window)
{
    PaintCount paints(&window);
    window.show();
    for (int turn = 0; paints.count() == 0; ++turn) {
        if (turn == 100)
            throw BenchFailure(QStringLiteral("a window was shown but never painted"));
        QApplication::processEvents();
    }
}

// The confirmation box a save shows, shown as the program shows it (a
// message box over the window, its text plain) and given back as soon as it
// has painted, so that nothing waits on a modal loop; when that was, on the
// timer the case started at the click.
class PaintedConfirmation : public Prompts
{
public:
    explicit PaintedConfirmation(QElapsedTimer& since_click)
        : since_click_(since_click)
    {
    }

    void message(QWidget* parent, Icon icon, const QString& title, const QString& text) override
    {
        QMessageBox box(icon == Icon::Information ? QMessageBox::Information
                        : icon == Icon::Warning   ? QMessageBox::Warning
                                                  : QMessageBox::Critical,
                        title, text, QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        show_painted(box);
        painted_ms = double(since_click_.nsecsElapsed()) / 1e6;
        said = text;
    }
    int choose(QWidget*, const QString&, const QString& text, const QStringList&) override
    {
        throw BenchFailure(QStringLiteral("the save asked: %1").arg(text));
    }

    double painted_ms = 0;
    QString said;

private:
    QElapsedTimer& since_click_;
};

void click(QWidget* button)
{
    const QPointF at = QRectF(button->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    QApplication::sendEvent(button, &release);
}

// A diary of its own for the window's save, holding a dozen notes with their
// photos from the large diary: the first save of a day starts the day's
// copy of the diary beside it, which must neither land in the cache nor run
// while saves are timed.
QString save_window_diary(BenchContext& ctx, QList<NoteData>& notes)
{
    const SampleDiaryPlan plan = ctx.large_plan();
    DatabaseManager large(ctx.diary(plan));
    const qint64 user = first_user(large);
    for (const QString& date : random_dates(plan, ctx.reps(60, 20), 41)) {
        const std::optional<NoteData> note = large.load_note(user, QDate::fromString(date, Qt::ISODate)).note;
        if (note && note->photo_data)
            notes << *note;
        if (notes.size() == ctx.reps(12, 3))
            break;
    }
    if (notes.size() < 2)
        throw BenchFailure(QStringLiteral("too few days with a photo in the sample diary"));
    const QString path = ctx.scratch_path(QStringLiteral("saves/window-saves.db"));
    QDir().mkpath(QFileInfo(path).path());
    DatabaseManager db(path);
    db.add_user(sample_user_name(0));
    for (const NoteData& note : std::as_const(notes)) {
        db.add_observer(note.observer);
        if (!save_replacing(db, first_user(db), note))
            throw BenchFailure(QStringLiteral("cannot write the diary of the window's saves"));
    }
    return path;
}

// The offscreen platform warns of every message box it shows that it cannot
// hand its size to a window manager; said hundreds of times, it is noise.
QtMessageHandler shown_messages = nullptr;
void without_size_hint_warnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.contains(QLatin1String("propagateSizeHints")) && shown_messages)
        shown_messages(type, context, message);
}

QList<CaseLine> save_window_case(BenchContext& ctx)
{
    QList<NoteData> notes;
    const QString path = save_window_diary(ctx, notes);
    DoranDiaryApp window(path);
    show_painted(window);
    const qint64 user = first_user(window.diary());
    auto* save_button = window.findChild<QPushButton*>(QStringLiteral("save_btn"));
    auto* emotion = window.findChild<QTextEdit*>(QStringLiteral("emotion_text"));
    if (!save_button || !emotion)
        throw BenchFailure(QStringLiteral("the main window has no save button or emotion text"));
    QElapsedTimer since_click;
    auto prompts = std::make_unique<PaintedConfirmation>(since_click);
    PaintedConfirmation& confirmation = *prompts;
    Prompts::install(std::move(prompts));
    shown_messages = qInstallMessageHandler(without_size_hint_warnings);
    struct Uninstall
    {
        ~Uninstall()
        {
            Prompts::install(nullptr);
            qInstallMessageHandler(shown_messages);
        }
    } uninstall;

    const int n = int(notes.size());
    // Whether each note holds its edited text now; each save writes the other.
    std::vector<bool> edited(size_t(n), false);
    const auto text_of = [&](int i, bool edit) {
        return edit ? notes.at(i).emotion + QStringLiteral(" (고침)") : notes.at(i).emotion;
    };
    // A person's save: the day opened, its text changed, then the click, until
    // the confirmation has painted.
    const auto save_ours = [&](int i) {
        window.navigate_to(user, notes.at(i).date);
        QApplication::processEvents();
        emotion->setPlainText(text_of(i, !edited[size_t(i)]));
        confirmation.said.clear();
        since_click.start();
        click(save_button);
        if (confirmation.said.isEmpty())
            throw BenchFailure(QStringLiteral("a click on save showed no confirmation"));
        edited[size_t(i)] = !edited[size_t(i)];
        return confirmation.painted_ms;
    };
    // The first save of the day starts the day's copy: made before timing.
    save_ours(0);
    save_ours(0);
    const QDir backups(QFileInfo(path).dir().filePath(QStringLiteral("백업")));
    for (int turn = 0; backups.entryList({QStringLiteral("*.db")}, QDir::Files).isEmpty(); ++turn) {
        if (turn == 3000)
            throw BenchFailure(QStringLiteral("the day's copy of the saves' diary never came"));
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    QThread::msleep(200);
    QApplication::processEvents();

    // The floor does the same visible work plainly: the same upsert with its
    // two reads through the bare C API, and the same words in a plain box
    // that has painted.
    BareDiary bare(utf8(path));
    std::vector<BareNote> as_is;
    std::vector<BareNote> changed;
    for (int i = 0; i < n; ++i) {
        BareNote note;
        if (!bare.load(user, utf8(notes.at(i).stored_date), note))
            throw BenchFailure(QStringLiteral("the floor finds no note on %1").arg(notes.at(i).stored_date));
        note.emotion = utf8(text_of(i, false));
        as_is.push_back(note);
        note.emotion = utf8(text_of(i, true));
        changed.push_back(note);
    }
    const QString said = QStringLiteral("오늘의 도란일기가 저장되었습니다! 📝");
    const auto save_floor = [&](int i) {
        QElapsedTimer timer;
        timer.start();
        bare.save(user, edited[size_t(i)] ? as_is[size_t(i)] : changed[size_t(i)]);
        QMessageBox box(QMessageBox::Information, QStringLiteral("성공"), said, QMessageBox::Ok);
        show_painted(box);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        edited[size_t(i)] = !edited[size_t(i)];
        return ms;
    };
    std::vector<double> ours_ms;
    std::vector<double> floor_ms;
    for (int r = 0; r < ctx.reps(6, 2); ++r) {
        for (int side = 0; side < 2; ++side) {
            const bool ours_now = (side == 0) == (r % 2 == 0);
            for (int i = 0; i < n; ++i)
                ours_now ? ours_ms.push_back(save_ours(i)) : floor_ms.push_back(save_floor(i));
        }
    }
    if (confirmation.said != said)
        throw BenchFailure(QStringLiteral("the save said '%1'").arg(confirmation.said));
    // Every note ends as it began.
    for (int i = 0; i < n; ++i) {
        if (edited[size_t(i)])
            save_ours(i);
    }

    CaseLine line = time_line(QStringLiteral("save"), {median(ours_ms), median(floor_ms)}, Goal::most(1.10));
    line.detail = QStringLiteral("from the click on 💾 to the painted confirmation, a changed text on %1 days with "
                                 "photos, %2 saves each; the floor runs the upsert with its two reads through the "
                                 "bare C API and paints the same words in a plain box; %3")
                      .arg(n)
                      .arg(ours_ms.size())
                      .arg(store_save_detail(ctx));
    return {line};
}

QList<CaseLine> day_pick_case(BenchContext& ctx)
{
    const SampleDiaryPlan plan = ctx.large_plan();
    const QString path = ctx.diary(plan);
    DoranDiaryApp window(path);
    show_painted(window);
    const qint64 user = first_user(window.diary());

    QList<QDate> days;
    QList<QByteArray> photos;
    for (const QString& date : random_dates(plan, ctx.reps(60, 20), 31)) {
        const std::optional<NoteData> note = window.diary().load_note(user, QDate::fromString(date, Qt::ISODate)).note;
        if (note && note->photo_data) {
            days << QDate::fromString(date, Qt::ISODate);
            photos << *note->photo_data;
        }
        if (days.size() == ctx.reps(16, 3))
            break;
    }
    if (days.isEmpty())
        throw BenchFailure(QStringLiteral("no day with a photo in the sample diary"));
    const int n = int(days.size());
    // Each pick moves to another day than the one shown.
    const Comparison c = compare_alternating(
        ctx.reps(6, 2), n,
        [&](int i) {
            window.navigate_to(user, days.at(i));
            QApplication::processEvents();
        },
        [&](int i) {
            if (QImage::fromData(photos.at(i), "PNG").isNull())
                throw BenchFailure(QStringLiteral("a stored photo does not decode"));
        });
    // The decode itself is the floor's (libspng and the toolkit's libpng
    // both inflate through zlib, 12 ms for these photos); the rest of the
    // pick, about 8 ms, is the note's query, the texts, the forty mood words,
    // the thumbnail and the paint of the changed boxes. Only a decoder faster
    // than the library's, or a smaller picture kept beside the photo, would
    // bring it nearer the floor.
    CaseLine line = time_line(QStringLiteral("day-pick"), c, Goal::most(1.8));
    line.detail = QStringLiteral("a day with a photo picked in the shown main window until it has painted, over "
                                 "%1 days; the floor decodes that day's stored PNG")
                      .arg(n);
    return {line};
}

// A note's texts as megabytes pasted, or written by another tool, leave
// them: one without a line break, one of short lines, one without even a
// space; `letters` in all.
NoteData long_note(const QDate& date, qsizetype letters)
{
    NoteData note;
    note.date = date;
    for (int i = 0; note.emotion.size() < letters / 3; ++i)
        note.emotion += QStringLiteral("낱말%1 ").arg(i);
    note.growth = QStringLiteral("한 줄\n").repeated(letters / 12);
    note.learning = QString(letters / 3, QChar(u'글'));
    return note;
}

QList<CaseLine> day_pick_long_case(BenchContext& ctx)
{
    const QString path = ctx.scratch_path(QStringLiteral("long-texts.db"));
    const QDate long_day(2025, 6, 1);
    const QDate short_day(2025, 6, 2);
    const NoteData note = long_note(long_day, ctx.quick() ? 500'000 : 5'000'000);
    const qsizetype bytes = note.emotion.toUtf8().size() + note.growth.toUtf8().size() + note.learning.toUtf8().size();
    {
        DatabaseManager db(path);
        db.add_user(QStringLiteral("하늘"));
        const qint64 user = first_user(db);
        NoteData short_note;
        short_note.date = short_day;
        short_note.emotion = QStringLiteral("놀이터에서 놀았다");
        if (!save_replacing(db, user, note) || !save_replacing(db, user, short_note))
            throw BenchFailure(QStringLiteral("the notes of the long-text diary were not saved"));
    }
    DoranDiaryApp window(path);
    show_painted(window);
    const qint64 user = first_user(window.diary());
    const Comparison c = compare_alternating(
        ctx.reps(6, 2), ctx.reps(4, 1),
        [&](int) {
            window.navigate_to(user, long_day);
            QApplication::processEvents();
        },
        [&](int) {
            window.navigate_to(user, short_day);
            QApplication::processEvents();
        });
    CaseLine line = time_line(QStringLiteral("day-pick-long"), c, Goal::within_ms(1000));
    line.detail = QStringLiteral("a day whose note holds %1 of text (a text without a line break, one of short "
                                 "lines, one without a space) picked in the shown main window until it has painted; "
                                 "the floor picks a day with a short note")
                      .arg(format_bytes(double(bytes)));
    return {line};
}

QString rank_text(int rank)
{
    static const QStringList medals = {QStringLiteral("🥇"), QStringLiteral("🥈"), QStringLiteral("🥉")};
    return rank <= 3 ? medals.at(rank - 1) : QStringLiteral("%1.").arg(rank);
}

// The statistics window's texts, medals and emoji titles included, drawn
// with none of its looks: a title, two boxes of rows of rank, word and
// count, and a button.
void plain_statistics(const QString& title, const MoodCounts& low, const MoodCounts& high)
{
    QDialog dialog;
    dialog.setFixedSize(550, 600);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(title));
    for (const MoodCounts* counts : {&low, &high}) {
        auto* box = new QGroupBox(counts == &low ? QStringLiteral("😟 기운이 떨어질 때")
                                                 : QStringLiteral("😀 기운이 차오를 때"));
        auto* rows = new QVBoxLayout(box);
        int rank = 0;
        for (const auto& [word, count] : *counts) {
            auto* row = new QHBoxLayout;
            row->addWidget(new QLabel(rank_text(++rank)));
            row->addWidget(new QLabel(word));
            row->addWidget(new QLabel(QStringLiteral("%1회").arg(count)));
            rows->addLayout(row);
        }
        layout->addWidget(box);
    }
    layout->addWidget(new QPushButton(QStringLiteral("닫기")));
    show_painted(dialog);
}

QList<CaseLine> statistics_dialog_case(BenchContext& ctx)
{
    const QString path = ctx.diary(ctx.large_plan());
    DatabaseManager db(path);
    const auto counts = db.get_mood_statistics_filtered(first_user(db), Period(Period::Kind::All, QDate()));
    if (counts.first.isEmpty() || counts.second.isEmpty())
        throw BenchFailure(QStringLiteral("no mood words in the sample diary"));
    const QString title = QStringLiteral("전체 기간의 감정 통계");
    const Comparison c = compare_alternating(
        ctx.reps(10, 2), ctx.reps(4, 1),
        [&](int) {
            StatisticsDialog dialog(title, counts.first, counts.second);
            show_painted(dialog);
        },
        [&](int) { plain_statistics(title, counts.first, counts.second); });
    CaseLine line = time_line(QStringLiteral("statistics-dialog"), c, Goal::most(2.0));
    line.detail = QStringLiteral("%1 and %2 words, built, shown and painted; the floor is a plain dialog of the "
                                 "same texts and medals without looks")
                      .arg(counts.first.size())
                      .arg(counts.second.size());
    return {line};
}

// The statistics window opened on its trend view, against the window as it
// opens with its ranked words: both read what they show from the diary.
QList<CaseLine> trend_view_case(BenchContext& ctx)
{
    const QString path = ctx.diary(ctx.large_plan());
    DatabaseManager db(path);
    const qint64 user = first_user(db);
    const Period all(Period::Kind::All, QDate());
    const QString title = statistics_title(all);
    int steps = 0;
    const Comparison c = compare_alternating(
        ctx.reps(10, 2), ctx.reps(4, 1),
        [&](int) {
            auto counts = db.get_mood_statistics_filtered(user, all);
            StatisticsDialog dialog(title, std::move(counts.first), std::move(counts.second));
            dialog.set_trend(db, user, all);
            dialog.show_trend();
            show_painted(dialog);
            if (!dialog.trend_view())
                throw BenchFailure(QStringLiteral("the trend view did not open"));
            steps = int(dialog.trend_view()->chart()->trend().buckets.size());
        },
        [&](int) {
            auto counts = db.get_mood_statistics_filtered(user, all);
            StatisticsDialog dialog(title, std::move(counts.first), std::move(counts.second));
            show_painted(dialog);
        });
    if (steps == 0)
        throw BenchFailure(QStringLiteral("the trend view has no chart"));
    CaseLine line = time_line(QStringLiteral("trend-view"), c, Goal::most(2.0));
    line.detail = QStringLiteral("the statistics window of all time opened on its trend view (%1 steps read and "
                                 "painted, with the top words) against the same window on its ranked words; both "
                                 "read their figures")
                      .arg(steps);
    return {line};
}

// A calendar widget that rings the days with notes, and nothing else.
class PlainMarkedCalendar : public QCalendarWidget
{
public:
    explicit PlainMarkedCalendar(std::unordered_set<std::string> days)
        : days_(std::move(days))
    {
    }

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override
    {
        QCalendarWidget::paintCell(painter, rect, date);
        if (days_.count(utf8(date.toString(Qt::ISODate))) == 0)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setBrush(QColor(255, 154, 162, 100));
        painter->setPen(Qt::NoPen);
        const qreal radius = qMin(rect.width(), rect.height()) / 2.5;
        painter->drawEllipse(QRectF(rect).center(), radius, radius);
        painter->restore();
    }

private:
    std::unordered_set<std::string> days_;
};

QList<CaseLine> calendar_dialog_case(BenchContext& ctx)
{
    const QString path = ctx.diary(ctx.large_plan());
    DatabaseManager db(path);
    BareDiary bare(utf8(path));
    const qint64 user = first_user(db);
    const Comparison c = compare_alternating(
        ctx.reps(10, 2), ctx.reps(4, 1),
        [&](int) {
            CalendarDialog dialog(db, user);
            show_painted(dialog);
        },
        [&](int) {
            const std::vector<std::string> dates = bare.dates(user);
            // The window's one line of text over the calendar is part of what
            // a person waits for, as the statistics' floor shows its texts.
            QDialog dialog;
            dialog.setFixedSize(400, 350);
            auto* layout = new QVBoxLayout(&dialog);
            layout->addWidget(new QLabel(QStringLiteral("📝 기록이 있는 날은 동그라미로 표시돼요!")));
            auto* calendar = new PlainMarkedCalendar(std::unordered_set<std::string>(dates.begin(), dates.end()));
            calendar->setLocale(QLocale(QLocale::Korean, QLocale::SouthKorea));
            layout->addWidget(calendar);
            show_painted(dialog);
        });
    // The figure with the toolkit's own arrow icons and sizes; keeping them
    // bought about 0.2 of it (1.2 ms the icons, 0.5 ms the sizes).
    CaseLine line = time_line(QStringLiteral("calendar-dialog"), c, Goal::most(1.25));
    line.detail = QStringLiteral("the dates read, the window built, shown and painted; the floor reads them through "
                                 "the bare C API into a plain calendar that rings the same days, under the same "
                                 "line of text in a plain dialog");
    return {line};
}

} // namespace

QList<BenchCase> window_cases()
{
    return {
        {QStringLiteral("save"), save_window_case},
        {QStringLiteral("day-pick"), day_pick_case},
        {QStringLiteral("day-pick-long"), day_pick_long_case},
        {QStringLiteral("statistics-dialog"), statistics_dialog_case},
        {QStringLiteral("calendar-dialog"), calendar_dialog_case},
        {QStringLiteral("trend-view"), trend_view_case},
    };
}
