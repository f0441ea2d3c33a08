// doran-screenshots: the pictures of docs/, taken from a diary through the
// program's own window and operations, as they would look on one fixed day.
// tools/make_screenshots.sh runs it on a generated sample diary.
#include "dialogs/calendar_dialog.h"
#include "dialogs/merge_dialog.h"
#include "app/doran_diary_app.h"
#include "uikit/korean_font.h"
#include "uikit/light_look.h"
#include "dialogs/period_selection_dialog.h"
#include "dialogs/search_dialog.h"
#include "uikit/prompts.h"
#include "uikit/screen_fit.h"
#include "dialogs/mood_trend_view.h"
#include "dialogs/statistics_dialog.h"
#include "store/store_error.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// Looks further back than this for a day worth showing would mean the diary
// was not made for pictures.
constexpr int DAYS_TO_SEARCH = 366;
// A statistics box with fewer words shows too little of the ranking.
constexpr int RANKED_WORDS_WANTED = 5;

const QString MAIN_WINDOW_FILE = QStringLiteral("main-window.png");
const QString CALENDAR_FILE = QStringLiteral("calendar.png");
const QString STATISTICS_FILE = QStringLiteral("statistics.png");
const QString PDF_FILE = QStringLiteral("pdf-page.pdf");
const QString SUMMARY_FILE = QStringLiteral("pdf-summary.pdf");
const QString SEARCH_FILE = QStringLiteral("search.png");
const QString TREND_FILE = QStringLiteral("trend.png");
const QString MOOD_CALENDAR_FILE = QStringLiteral("mood-calendar.png");
const QString MERGE_PREVIEW_FILE = QStringLiteral("merge-preview.png");
const QString MERGE_CONFLICT_FILE = QStringLiteral("merge-conflict.png");
// A word that many of the sample's notes hold, in the middle of a longer one,
// so that the picture shows a list of results with their marked matches.
const QString SEARCH_WORD = QStringLiteral("놀이터");
// Longer than Qt's fade of a line edit's clear button.
constexpr qint64 CLEAR_BUTTON_FADE_MS = 500;

class ShotFailed : public std::runtime_error
{
public:
    explicit ShotFailed(const QString& message)
        : std::runtime_error(message.toStdString())
        , message_(message)
    {
    }
    QString message() const { return message_; }

private:
    QString message_;
};

void print(FILE* to, const QString& text)
{
    std::fprintf(to, "%s\n", text.toUtf8().constData());
    std::fflush(to);
}

// What the pictures must not depend on: the desktop the command happens to
// be run from, its scaling, style and fonts' resolution.
void pin_display_environment()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING",
                             "QT_FONT_DPI", "QT_STYLE_OVERRIDE", "QT_QPA_PLATFORMTHEME"})
        qunsetenv(name);
}

// Lets every pending layout, polish and paint happen before a grab.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

QImage grab_image(QWidget& widget)
{
    settle();
    QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1.0);
    return image;
}

void save_image(QImage image, const QString& path)
{
    // No text chunks or resolution that could differ between runs.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    if (!image.save(path, "PNG"))
        throw ShotFailed(QStringLiteral("그림을 저장하지 못했습니다: %1").arg(path));
    print(stdout, QStringLiteral("%1 (%2 × %3)").arg(path).arg(image.width()).arg(image.height()));
}

void save_grab(QWidget& widget, const QString& path)
{
    save_image(grab_image(widget), path);
}

// Answers the program's modal questions the way a person taking the pictures
// would, and turns every dialog run into a picture instead of a modal loop.
class ShotPrompts : public Prompts
{
public:
    // Runs instead of the next dialog's modal loop; gives its result code.
    std::function<int(QDialog&)> on_dialog;
    QString save_answer;
    // The file an open-file dialog is answered with; asking one without it is unexpected.
    QString open_answer;
    QStringList messages;

    void message(QWidget*, Icon, const QString& title, const QString& text) override
    {
        messages << QStringLiteral("%1: %2").arg(title, text);
    }
    // "확인": the pictures need nothing opened.
    int inform_with_offers(QWidget* parent, const QString& title, const QString& text, const QStringList&) override
    {
        message(parent, Icon::Information, title, text);
        return -1;
    }
    std::optional<QString> get_text(QWidget*, const QString& title, const QString&, const QString&) override
    {
        unexpected(title);
        return std::nullopt;
    }
    QString open_file_name(QWidget*, const QString& title, const QString&, const QString&) override
    {
        if (open_answer.isEmpty())
            unexpected(title);
        return open_answer;
    }
    QString save_file_name(QWidget*, const QString&, const QString&, const QString&) override
    {
        return save_answer;
    }
    QString save_file_name_unasked(QWidget*, const QString&, const QString&, const QString&) override
    {
        return save_answer;
    }
    int exec_dialog(QDialog& dialog) override
    {
        if (!on_dialog) {
            unexpected(dialog.windowTitle());
            return QDialog::Rejected;
        }
        return on_dialog(dialog);
    }
    QAction* exec_menu(QMenu&, const QPoint&) override
    {
        unexpected(QStringLiteral("메뉴"));
        return nullptr;
    }

    // Everything the program said since the last call.
    QStringList take_messages()
    {
        QStringList said;
        said.swap(messages);
        return said;
    }

private:
    void unexpected(const QString& what) { messages << QStringLiteral("뜻밖의 질문: %1").arg(what); }
};

ShotPrompts& prompts()
{
    static ShotPrompts* installed = [] {
        auto owned = std::make_unique<ShotPrompts>();
        ShotPrompts* raw = owned.get();
        Prompts::install(std::move(owned));
        return raw;
    }();
    return *installed;
}

void expect_silence(const QString& step)
{
    const QStringList said = prompts().take_messages();
    if (!said.isEmpty())
        throw ShotFailed(QStringLiteral("%1: %2").arg(step, said.join(QStringLiteral(" / "))));
}

// The period dialog answered with one of its choices, as a click on it and
// on "확인" would.
int choose_period(QDialog& dialog, QRadioButton* PeriodSelectionDialog::*choice)
{
    auto* period = qobject_cast<PeriodSelectionDialog*>(&dialog);
    if (!period)
        throw ShotFailed(QStringLiteral("기간 선택 대신 다른 창이 열렸습니다: %1").arg(dialog.windowTitle()));
    (period->*choice)->setChecked(true);
    period->on_accept();
    return period->result();
}

template <typename Dialog>
Dialog& expect_dialog(QDialog& dialog, const QString& wanted)
{
    auto* typed = qobject_cast<Dialog*>(&dialog);
    if (!typed)
        throw ShotFailed(QStringLiteral("%1 대신 다른 창이 열렸습니다: %2").arg(wanted, dialog.windowTitle()));
    return *typed;
}

bool good_for_pictures(const NoteData& note)
{
    return note.photo_data && !note.photo_data->isEmpty() && !note.mood_low.isEmpty()
           && !note.mood_high.isEmpty();
}

// The latest day up to `last` on which the first user's note has a photo and
// words in both mood frames.
QDate day_to_show(DoranDiaryApp& window, const QDate& last)
{
    if (!window.current_user())
        throw ShotFailed(QStringLiteral("일기에 사용자가 없습니다."));
    for (int back = 0; back < DAYS_TO_SEARCH; ++back) {
        const QDate day = last.addDays(-back);
        const std::optional<NoteData> note = window.diary().load_note(*window.current_user(), day).note;
        if (note && good_for_pictures(*note))
            return day;
    }
    throw ShotFailed(QStringLiteral("%1 이전 %2일 동안 사진과 두 가지 감정 단어가 모두 있는 기록이 없습니다.")
                         .arg(last.toString(QStringLiteral("yyyy-MM-dd")))
                         .arg(DAYS_TO_SEARCH));
}

void shoot_main_window(DoranDiaryApp& window, const QDate& day, const QDir& out)
{
    window.navigate_to(window.current_user(), day);
    expect_silence(QStringLiteral("기록 불러오기"));
    window.show();
    settle();
    // A focused editor or button would wear its focus frame in the picture.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    save_grab(window, out.filePath(MAIN_WINDOW_FILE));
}

void shoot_calendar(DoranDiaryApp& window, const QDate& day, const QDir& out)
{
    bool shot = false;
    prompts().on_dialog = [&](QDialog& dialog) {
        auto& calendar = expect_dialog<CalendarDialog>(dialog, QStringLiteral("달력"));
        // The calendar opens on today's month with today selected; here
        // "today" is the day of the pictures.
        calendar.calendar->setSelectedDate(day);
        calendar.calendar->setCurrentPage(day.year(), day.month());
        calendar.show();
        save_grab(calendar, out.filePath(CALENDAR_FILE));
        calendar.hide();
        shot = true;
        return int(QDialog::Rejected);
    };
    window.findChild<QPushButton*>(QStringLiteral("date_btn"))->click();
    prompts().on_dialog = nullptr;
    expect_silence(QStringLiteral("달력"));
    if (!shot)
        throw ShotFailed(QStringLiteral("달력이 열리지 않았습니다."));
}

// The search dialog as it opens over the window: one picture of both, the
// dialog centred and framed as a window manager would place it.
void shoot_search(DoranDiaryApp& window, const QDir& out)
{
    bool shot = false;
    prompts().on_dialog = [&](QDialog& dialog) {
        auto& search = expect_dialog<SearchDialog>(dialog, QStringLiteral("기록 찾기"));
        search.show();
        search.search_field()->setText(SEARCH_WORD);
        search.run_search();
        if (search.result_list()->model()->rowCount() == 0)
            throw ShotFailed(QStringLiteral("'%1'(으)로 찾은 기록이 없습니다.").arg(SEARCH_WORD));
        search.result_list()->setCurrentIndex(search.result_list()->model()->index(0, 0));
        // A blinking cursor would make two runs differ: it stays still, in
        // the field that was typed in.
        QApplication::setCursorFlashTime(0);
        search.search_field()->setFocus();
        // The field's clear button fades in once there is text; the picture
        // waits for the end of the fade.
        QElapsedTimer fade;
        fade.start();
        while (fade.elapsed() < CLEAR_BUTTON_FADE_MS)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        QImage picture = grab_image(window);
        const QImage over = grab_image(search);
        const QPoint at((picture.width() - over.width()) / 2, (picture.height() - over.height()) / 2);
        QPainter painter(&picture);
        painter.fillRect(QRect(at + QPoint(4, 4), over.size()), QColor(0, 0, 0, 40));
        painter.drawImage(at, over);
        painter.setPen(QColor(0xC8, 0xBE, 0xB0));
        painter.drawRect(QRect(at - QPoint(1, 1), over.size() + QSize(1, 1)));
        painter.end();
        save_image(picture, out.filePath(SEARCH_FILE));
        search.hide();
        shot = true;
        return int(QDialog::Rejected);
    };
    QAction* entry = nullptr;
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->text() == QStringLiteral("기록 찾기…"))
            entry = action;
    }
    if (!entry)
        throw ShotFailed(QStringLiteral("'기록 찾기…' 메뉴가 없습니다."));
    entry->trigger();
    prompts().on_dialog = nullptr;
    expect_silence(QStringLiteral("기록 찾기"));
    if (!shot)
        throw ShotFailed(QStringLiteral("기록 찾기가 열리지 않았습니다."));
}

int ranked_rows(const QGroupBox& box)
{
    int rows = 0;
    for (const QLabel* label : box.findChildren<QLabel*>()) {
        if (label->text().endsWith(QStringLiteral("회")))
            ++rows;
    }
    return rows;
}

void shoot_statistics(DoranDiaryApp& window, const QDir& out)
{
    bool shot = false;
    prompts().on_dialog = [&](QDialog& dialog) {
        if (qobject_cast<PeriodSelectionDialog*>(&dialog))
            return choose_period(dialog, &PeriodSelectionDialog::r_month);
        auto& stats = expect_dialog<StatisticsDialog>(dialog, QStringLiteral("감정 통계"));
        const QList<QGroupBox*> boxes = stats.findChildren<QGroupBox*>();
        for (const QGroupBox* box : boxes) {
            const int rows = ranked_rows(*box);
            if (rows < RANKED_WORDS_WANTED)
                throw ShotFailed(QStringLiteral("이 달의 '%1'에는 감정 단어가 %2개뿐입니다 (%3개 이상 필요).")
                                     .arg(box->title())
                                     .arg(rows)
                                     .arg(RANKED_WORDS_WANTED));
        }
        stats.show();
        save_grab(stats, out.filePath(STATISTICS_FILE));
        stats.hide();
        shot = true;
        return int(QDialog::Accepted);
    };
    window.findChild<QPushButton*>(QStringLiteral("stat_btn"))->click();
    prompts().on_dialog = nullptr;
    expect_silence(QStringLiteral("감정 통계"));
    if (!shot)
        throw ShotFailed(QStringLiteral("감정 통계가 열리지 않았습니다."));
}

// The statistics window of `period`, switched to its trend view; `shoot`
// takes the picture.
void shoot_trend_view(DoranDiaryApp& window, QRadioButton* PeriodSelectionDialog::*period,
                      const std::function<void(StatisticsDialog&, MoodTrendView&)>& shoot)
{
    bool shot = false;
    prompts().on_dialog = [&](QDialog& dialog) {
        if (qobject_cast<PeriodSelectionDialog*>(&dialog))
            return choose_period(dialog, period);
        auto& stats = expect_dialog<StatisticsDialog>(dialog, QStringLiteral("감정 통계"));
        stats.show();
        // Shown and given its first focus before the switch, as when a
        // person switches; then the picture shows the view, not where a
        // keyboard would be.
        settle();
        stats.show_trend();
        if (QWidget* focused = stats.focusWidget())
            focused->clearFocus();
        settle();
        if (!stats.trend_view())
            throw ShotFailed(QStringLiteral("감정 흐름이 열리지 않았습니다."));
        shoot(stats, *stats.trend_view());
        stats.hide();
        shot = true;
        return int(QDialog::Rejected);
    };
    window.findChild<QPushButton*>(QStringLiteral("stat_btn"))->click();
    prompts().on_dialog = nullptr;
    expect_silence(QStringLiteral("감정 흐름"));
    if (!shot)
        throw ShotFailed(QStringLiteral("감정 흐름이 열리지 않았습니다."));
}

// The whole diary's course by month, and the shown month's calendar.
void shoot_trend(DoranDiaryApp& window, const QDir& out)
{
    shoot_trend_view(window, &PeriodSelectionDialog::r_all, [&](StatisticsDialog& stats, MoodTrendView& view) {
        if (view.chart()->trend().step != TrendStep::Month || view.chart()->trend().buckets.size() < 6)
            throw ShotFailed(QStringLiteral("전체 기간의 흐름이 여섯 달보다 짧습니다."));
        save_grab(stats, out.filePath(TREND_FILE));
    });
    shoot_trend_view(window, &PeriodSelectionDialog::r_month, [&](StatisticsDialog&, MoodTrendView& view) {
        if (!view.calendar())
            throw ShotFailed(QStringLiteral("이 달의 기분 달력이 없습니다."));
        // The calendar is drawn on the window's paper, which is not its own.
        settle();
        QImage drawn = view.calendar()->grab().toImage();
        drawn.setDevicePixelRatio(1.0);
        QImage picture(drawn.size(), QImage::Format_RGB32);
        picture.fill(QColor(0xFD, 0xFB, 0xF7));
        QPainter painter(&picture);
        painter.drawImage(0, 0, drawn);
        painter.end();
        save_image(picture, out.filePath(MOOD_CALENDAR_FILE));
    });
}

// Exports through the window's button, the period chosen as a person would,
// into `file`; `done` is how the box that ends a good export begins.
void export_pdf(DoranDiaryApp& window, const QString& path, QRadioButton* PeriodSelectionDialog::*period,
                const QString& done, const QString& what)
{
    prompts().on_dialog = [period](QDialog& dialog) { return choose_period(dialog, period); };
    prompts().save_answer = path;
    // A PDF left by an earlier run would be asked about before replacing.
    QFile::remove(path);
    window.findChild<QPushButton*>(QStringLiteral("pdf_btn"))->click();
    prompts().on_dialog = nullptr;
    prompts().save_answer.clear();

    const QStringList said = prompts().take_messages();
    if (said.size() != 1 || !said.first().startsWith(done))
        throw ShotFailed(QStringLiteral("%1: %2").arg(what, said.join(QStringLiteral(" / "))));
    print(stdout, path);
}

void export_page(DoranDiaryApp& window, const QDir& out)
{
    export_pdf(window, out.filePath(PDF_FILE), &PeriodSelectionDialog::r_date, QStringLiteral("완료: 총 1개의 기록"),
               QStringLiteral("PDF 내보내기"));
}

// The summary page an export of the month begins with, as the chooser
// offers it for a month.
void export_summary(DoranDiaryApp& window, const QDir& out)
{
    export_pdf(window, out.filePath(SUMMARY_FILE), &PeriodSelectionDialog::r_month, QStringLiteral("완료: 총 "),
               QStringLiteral("요약 페이지 PDF 내보내기"));
}

// The diary as a second computer keeps it: a copy of `diary` beside the
// window's, written a little differently by `change`. Its name is no sync
// tool's conflict copy, so the merge asks for the file.
QString second_computer_copy(const QString& diary, const QDir& scratch, const QString& name,
                             const std::function<void(DatabaseManager&)>& change)
{
    const QString copy = scratch.filePath(name);
    QFile::remove(copy);
    if (!QFile::copy(diary, copy))
        throw ShotFailed(QStringLiteral("일기 파일을 복사하지 못했습니다: %1").arg(copy));
    DatabaseManager other(copy);
    change(other);
    return copy;
}

void write_over(DatabaseManager& db, qint64 user, const NoteData& note)
{
    SaveResult saved = db.save_note(user, note, db.load_note(user, note.date).version);
    if (saved.outcome != SaveOutcome::Saved)
        throw ShotFailed(QStringLiteral("다른 컴퓨터의 일기에 쓰지 못했습니다: %1").arg(saved.reason));
}

// File → "다른 일기 합치기…" on `other`, the dialog posed by `pose` and taken
// as a picture, then cancelled: the diary is not changed.
void shoot_merge(DoranDiaryApp& window, const QString& other, const QString& file,
                 const std::function<void(MergeDialog&)>& pose)
{
    bool shot = false;
    prompts().open_answer = other;
    prompts().on_dialog = [&](QDialog& dialog) {
        auto& merge = expect_dialog<MergeDialog>(dialog, QStringLiteral("다른 일기 합치기"));
        merge.show();
        pose(merge);
        settle();
        // The focused button would wear its dark ring in the picture.
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        save_grab(merge, file);
        merge.hide();
        shot = true;
        return int(QDialog::Rejected);
    };
    QAction* entry = nullptr;
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->text() == QStringLiteral("다른 일기 합치기…"))
            entry = action;
    }
    if (!entry)
        throw ShotFailed(QStringLiteral("'다른 일기 합치기…' 메뉴가 없습니다."));
    entry->trigger();
    prompts().on_dialog = nullptr;
    prompts().open_answer.clear();
    expect_silence(QStringLiteral("다른 일기 합치기"));
    if (!shot)
        throw ShotFailed(QStringLiteral("합치기 미리보기가 열리지 않았습니다."));
}

// Two pictures of bringing in the diary of a second computer: the preview of
// one that only wrote new days and names, and the notes of one that wrote
// the day shown (its text, a word and its photo) and the note before it
// differently, with the first of them being decided.
void shoot_merges(DoranDiaryApp& window, const QString& diary, const QDate& day, const QDir& scratch,
                  const QDir& out)
{
    const qint64 user = *window.current_user();
    const std::optional<NoteData> shown = window.diary().load_note(user, day).note;
    std::optional<NoteData> before;
    for (int back = 1; back < DAYS_TO_SEARCH && !before; ++back)
        before = window.diary().load_note(user, day.addDays(-back)).note;
    std::optional<QByteArray> other_photo;
    for (int back = 1; back < DAYS_TO_SEARCH && !other_photo; ++back) {
        const std::optional<NoteData> note = window.diary().load_note(user, day.addDays(-back)).note;
        if (note && note->photo_data && !note->photo_data->isEmpty() && note->photo_data != shown->photo_data)
            other_photo = note->photo_data;
    }
    if (!before || !other_photo)
        throw ShotFailed(QStringLiteral("보여 줄 날 전에 사진이 있는 다른 기록이 없습니다."));
    const auto new_days = [user, day](DatabaseManager& db) {
        const QString observer = QStringLiteral("할머니");
        db.add_observer(observer);
        const QStringList texts = {QStringLiteral("할머니 댁 마당에서 강아지와 뛰어놀았다."),
                                   QStringLiteral("비가 와서 집에서 블록으로 성을 쌓았다.")};
        for (int i = 0; i < texts.size(); ++i) {
            NoteData note;
            note.date = day.addDays(i + 1);
            note.observer = observer;
            note.emotion = texts.at(i);
            note.mood_high = {QStringLiteral("즐거운")};
            write_over(db, user, note);
        }
    };

    const QString home = second_computer_copy(diary, scratch, QStringLiteral("집-노트북.db"), [&](DatabaseManager& db) {
        new_days(db);
        const std::optional<qint64> sky = db.add_user(QStringLiteral("다온"));
        NoteData note;
        note.date = day.addDays(1);
        note.observer = QStringLiteral("할머니");
        note.emotion = QStringLiteral("처음으로 혼자 자전거를 탔다!");
        note.mood_high = {QStringLiteral("짜릿한")};
        if (!sky)
            throw ShotFailed(QStringLiteral("새 사용자를 더하지 못했습니다."));
        write_over(db, *sky, note);
    });
    shoot_merge(window, home, out.filePath(MERGE_PREVIEW_FILE), [](MergeDialog&) {});

    const QString laptop = second_computer_copy(diary, scratch, QStringLiteral("학교-노트북.db"), [&](DatabaseManager& db) {
        new_days(db);
        NoteData changed = *shown;
        changed.emotion += QStringLiteral(" 저녁에는 할머니 댁에서 국수를 먹었다.");
        changed.mood_high << QStringLiteral("고마운");
        changed.photo_data = other_photo;
        write_over(db, user, changed);
        NoteData earlier = *before;
        earlier.growth = QStringLiteral("내일은 동생과 블록을 나눠 쓰기");
        write_over(db, user, earlier);
    });
    // A note changed on one side only is taken from the newer side without
    // asking: these two were changed here as well, after the copy was made.
    NoteData here_shown = *shown;
    here_shown.emotion += QStringLiteral(" 밤에는 아빠와 별자리 책을 읽었다.");
    write_over(window.diary(), user, here_shown);
    NoteData here_before = *before;
    here_before.growth = QStringLiteral("내일은 먼저 인사하기");
    write_over(window.diary(), user, here_before);
    shoot_merge(window, laptop, out.filePath(MERGE_CONFLICT_FILE), [](MergeDialog& merge) {
        if (!merge.conflict_list() || merge.conflict_list()->count() != 2)
            throw ShotFailed(QStringLiteral("서로 다른 노트가 두 개가 아닙니다."));
        // The list is in date order: the day shown comes last.
        merge.show_conflict(merge.conflict_list()->count() - 1);
        merge.choose(MergeChoice::Both);
        merge.choose_photo(true);
    });
}

} // namespace

int main(int argc, char* argv[])
{
    pin_display_environment();
    QApplication app(argc, argv);
    use_light_look(app);
    // A screen on which the window and every dialog keep their designed
    // size, whatever the virtual screen of the offscreen platform measures.
    const ScreenAreaOverride large_screen(QRect(0, 0, 1920, 1200));
    install_korean_font_substitution();
    app.setFont(QFont(QStringLiteral("Malgun Gothic"), 10));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "일기의 한 날을 골라 도란일기 화면을 그림으로 남깁니다: 기록이 있는 본창, 달력, "
        "그 달의 감정 통계(%1, %2, %3), 기록 찾기(%4), 그 날 기록의 PDF(%5), "
        "전체 기간의 감정 흐름(%6), 그 달의 기분 달력(%7), 그 달의 요약 페이지로 시작하는 PDF(%8), "
        "다른 컴퓨터의 일기 합치기 미리보기와 서로 다른 노트(%9, %10).")
                                         .arg(MAIN_WINDOW_FILE, CALENDAR_FILE, STATISTICS_FILE, SEARCH_FILE, PDF_FILE,
                                              TREND_FILE, MOOD_CALENDAR_FILE, SUMMARY_FILE, MERGE_PREVIEW_FILE,
                                              MERGE_CONFLICT_FILE));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("diary"), QStringLiteral("그림에 쓸 일기 파일 (바뀌지 않습니다)"));
    const QCommandLineOption date_option(
        {QStringLiteral("date")},
        QStringLiteral("그림 속 오늘, yyyy-MM-dd. 첫 사용자의 기록 중 이 날 또는 그 전의 가장 가까운 날, "
                       "사진과 두 가지 감정 단어가 모두 있는 날을 보여 줍니다."),
        QStringLiteral("date"));
    const QCommandLineOption out_option({QStringLiteral("out")}, QStringLiteral("그림을 쓸 폴더"),
                                        QStringLiteral("folder"));
    parser.addOptions({date_option, out_option});
    parser.process(app);

    const auto fail = [](const QString& message) {
        print(stderr, QStringLiteral("doran-screenshots: %1").arg(message));
        return 2;
    };
    const QStringList diaries = parser.positionalArguments();
    if (diaries.size() != 1 || !parser.isSet(date_option) || !parser.isSet(out_option))
        return fail(QStringLiteral("일기 파일 하나와 --date, --out 을 주세요. (--help 참고)"));
    const QDate last = QDate::fromString(parser.value(date_option), QStringLiteral("yyyy-MM-dd"));
    if (!last.isValid())
        return fail(QStringLiteral("--date 값이 yyyy-MM-dd 형식의 날짜가 아닙니다: %1").arg(parser.value(date_option)));
    // Opening a missing diary would quietly make an empty one.
    const QFileInfo diary(diaries.first());
    if (!diary.isFile())
        return fail(QStringLiteral("일기 파일이 없습니다: %1").arg(diary.filePath()));
    const QDir out(parser.value(out_option));
    if (!out.exists() && !QDir().mkpath(out.path()))
        return fail(QStringLiteral("폴더를 만들 수 없습니다: %1").arg(out.path()));

    // The window writes to the diary it opens (it builds the search index),
    // so it opens a copy and the given file stays as it was.
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(QStringLiteral("diary.db"));
    if (!scratch.isValid() || !QFile::copy(diary.absoluteFilePath(), copy))
        return fail(QStringLiteral("일기 파일을 복사하지 못했습니다: %1").arg(diary.filePath()));

    try {
        prompts();
        DoranDiaryApp window(copy);
        expect_silence(QStringLiteral("일기 열기"));
        const QDate day = day_to_show(window, last);
        shoot_main_window(window, day, out);
        shoot_calendar(window, day, out);
        shoot_statistics(window, out);
        shoot_search(window, out);
        shoot_trend(window, out);
        export_page(window, out);
        export_summary(window, out);
        // Last: it writes to the window's diary.
        shoot_merges(window, diary.absoluteFilePath(), day, QDir(scratch.path()), out);
        return 0;
    } catch (const ShotFailed& e) {
        return fail(e.message());
    } catch (const StoreError& e) {
        return fail(QStringLiteral("일기 파일 오류: %1").arg(e.message()));
    }
}
