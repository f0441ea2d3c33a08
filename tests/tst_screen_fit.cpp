// The window and the dialogs on screens of every size: kept as designed where
// the screen holds them, cut down to the screen's free area elsewhere with
// every button still reachable by scrolling; and the window's last place,
// remembered outside the diary in the one settings file, which is read only
// when it is a plain file of a sane size.

#include "dialogs/about_dialog.h"
#include "dialogs/calendar_dialog.h"
#include "dialogs/help_dialog.h"
#include "dialogs/merge_dialog.h"
#include "dialogs/period_selection_dialog.h"
#include "dialogs/statistics_dialog.h"
#include "app/last_folders.h"
#include "app/start_up.h"
#include "support/diary_window.h"
#include "support/fake_prompts.h"
#include "support/files.h"
#include "support/widgets.h"
#include "uikit/screen_fit.h"
#include "uikit/user_settings.h"
#include "uikit/window_place.h"

#include <QAbstractButton>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Designed
{
    QSize size;
    std::optional<QPoint> pos;
};

// The windows as designed, by the names the rows below use.
Designed designed(const QString& kind)
{
    static const QHash<QString, Designed> all = {
        {QStringLiteral("main window"), {QSize(950, 950), QPoint(100, 100)}},
        {QStringLiteral("about"), {QSize(400, 600), std::nullopt}},
        {QStringLiteral("guide"), {QSize(600, 700), std::nullopt}},
        {QStringLiteral("calendar"), {QSize(400, 350), std::nullopt}},
        {QStringLiteral("statistics"), {QSize(550, 600), std::nullopt}},
        {QStringLiteral("period"), {QSize(350, 280), std::nullopt}},
        {QStringLiteral("merge"), {QSize(980, 800), std::nullopt}},
    };
    return all.value(kind);
}

// The scroll area a window's content moves in.
QScrollArea* content_scroll(QWidget& window)
{
    if (qobject_cast<QMainWindow*>(&window))
        return window.findChild<QScrollArea*>(QStringLiteral("form_scroll"));
    return window.findChild<QScrollArea*>(QStringLiteral("dialog_scroll"));
}

// Screen areas as desktops leave them free: a laptop with a top bar, a small
// laptop with a bottom panel, a 1080p screen at scale factor 2 (half its
// pixels, in the toolkit's units) and a large monitor.
const QRect LAPTOP_1366(0, 32, 1366, 736);
const QRect LAPTOP_1280(0, 0, 1280, 680);
const QRect SCALED_1080P(0, 27, 960, 513);
const QRect LARGE(0, 0, 2560, 1440);

// What the settings file's place held, to compare before and after.
QString kind_of(const QString& path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("absent");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("pipe");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder");
    return QStringLiteral("file of %1 bytes").arg(st.st_size);
}

// Should the code under test wait on one of the named `pipes`, opens them
// again and again after a while, so that the test fails instead of hanging.
class PipeRescue
{
public:
    explicit PipeRescue(QStringList pipes)
        : thread_([this, pipes] {
            std::unique_lock lock(mutex_);
            std::chrono::milliseconds wait = std::chrono::seconds(20);
            while (!done_cv_.wait_for(lock, wait, [this] { return done_; })) {
                rescued_ = true;
                wait = std::chrono::milliseconds(100);
                // Both ends for a moment: a waiting reader then reads to the
                // end, a waiting writer writes into the pipe's buffer.
                for (int& fd : held_) {
                    if (fd >= 0)
                        ::close(fd);
                    fd = -1;
                }
                for (const QString& pipe : pipes)
                    held_ << ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_NONBLOCK);
            }
        })
    {
    }
    // Whether anything had to be rescued.
    bool finish()
    {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_all();
        thread_.join();
        for (const int fd : std::as_const(held_)) {
            if (fd >= 0)
                ::close(fd);
        }
        return rescued_;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    bool rescued_ = false;
    QList<int> held_;
    std::thread thread_;
};

} // namespace

class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The remembered place goes to the per-user configuration folder,
        // here one of the test's own.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
        qputenv("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("home/Pictures"))));
        name_application();
    }

    void init() { fake = FakePrompts::install(); }
    void cleanup() { Prompts::install(nullptr); }

    void windowsFitTheFreeAreaOfTheScreen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<bool>("as_designed");
        const struct
        {
            const char* name;
            QRect area;
            QStringList cut_down;
        } screens[] = {
            {"1366x768", LAPTOP_1366, {"main window", "merge"}},
            {"1280x720", LAPTOP_1280, {"main window", "guide", "merge"}},
            {"1080p at scale 2", SCALED_1080P, {"main window", "about", "guide", "statistics", "merge"}},
            {"2560x1440", LARGE, {}},
        };
        for (const auto& screen : screens) {
            for (const char* kind : {"main window", "about", "guide", "calendar", "statistics", "period", "merge"}) {
                QTest::addRow("%s on %s", kind, screen.name)
                    << QString::fromLatin1(kind) << screen.area << !screen.cut_down.contains(QLatin1String(kind));
            }
        }
    }

    void windowsFitTheFreeAreaOfTheScreen()
    {
        QFETCH(QString, kind);
        QFETCH(QRect, area);
        QFETCH(bool, as_designed);
        const ScreenAreaOverride screen(area);
        const std::unique_ptr<QWidget> window = build(kind);
        const Designed design = designed(kind);
        const QMargins frame = frame_allowance(*window);

        if (as_designed) {
            QCOMPARE(window->size(), design.size);
            if (design.pos)
                QCOMPARE(window->pos(), *design.pos);
        } else {
            // As large as the area lets it be, no smaller.
            QCOMPARE(window->size(), design.size.boundedTo(area.size().shrunkBy(frame)));
        }
        const QRect outside = QRect(design.pos ? window->pos() : area.topLeft(), window->size()).marginsAdded(frame);
        if (design.pos)
            QVERIFY2(area.contains(outside), qPrintable(kind));
        else
            QVERIFY(outside.width() <= area.width() && outside.height() <= area.height());
        // A dialog of fixed size stays fixed, at the size it was given.
        if (window->minimumSize() == window->maximumSize())
            QCOMPARE(window->minimumSize(), window->size());

        // Every button can be scrolled to and shown whole.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QScrollArea* scroll = content_scroll(*window);
        QVERIFY(scroll);
        QWidget* viewport = scroll->viewport();
        const QList<QAbstractButton*> buttons = scroll->widget()->findChildren<QAbstractButton*>();
        QVERIFY(!buttons.isEmpty());
        for (QAbstractButton* button : buttons) {
            if (!button->isVisibleTo(window.get()))
                continue;
            scroll->ensureWidgetVisible(button, 0, 0);
            const QRect shown(button->mapTo(viewport, QPoint(0, 0)), button->size());
            QVERIFY2(viewport->rect().contains(shown),
                     qPrintable(QStringLiteral("%1: %2").arg(kind, button->text())));
        }
    }

    // The content keeps its designed layout and scrolls instead of being
    // squeezed, so that texts and buttons never overlap.
    void cutDownWindowScrollsItsForm()
    {
        const ScreenAreaOverride screen(LAPTOP_1280);
        DiaryWindow window(diary_path());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QScrollArea* scroll = content_scroll(window);
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QVERIFY(scroll->widget()->height() >= scroll->widget()->minimumSizeHint().height());
    }

    // Wherever the form scrolls, the action buttons stay in sight below it,
    // and each text box has room for five lines, seen whole in the page.
    void actionsStayInSightAndTextBoxesShowFiveLines_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::newRow("1366x768") << LAPTOP_1366;
        QTest::newRow("1280x720") << LAPTOP_1280;
        QTest::newRow("1080p at scale 2") << SCALED_1080P;
        QTest::newRow("as designed") << LARGE;
    }

    void actionsStayInSightAndTextBoxesShowFiveLines()
    {
        QFETCH(QRect, area);
        const ScreenAreaOverride screen(area);
        use_program_fonts(); // the lines' height is the font's
        DiaryWindow window(diary_path());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QScrollArea* scroll = content_scroll(window);
        for (const int end : {scroll->verticalScrollBar()->minimum(), scroll->verticalScrollBar()->maximum()}) {
            scroll->verticalScrollBar()->setValue(end);
            for (QPushButton* btn : {window.save_btn, window.stat_btn, window.pdf_btn}) {
                QVERIFY(!scroll->isAncestorOf(btn));
                QCOMPARE(btn->visibleRegion(), QRegion(btn->rect()));
                QVERIFY2(window.rect().contains(QRect(btn->mapTo(&window, QPoint(0, 0)), btn->size())),
                         qPrintable(btn->text()));
            }
        }
        const QString five_lines = QStringLiteral("하나\n둘\n셋\n넷\n다섯");
        for (QTextEdit* editor : {window.emotion_text, window.growth_text, window.learning_text}) {
            editor->setPlainText(five_lines);
            QCoreApplication::processEvents();
            QVERIFY2(editor->verticalScrollBar()->maximum() == 0, qPrintable(editor->objectName()));
            QVERIFY(editor->height() <= scroll->viewport()->height());
        }
    }

    void placeIsRememberedOutsideTheDiary_data()
    {
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<bool>("restored");
        QTest::newRow("same screen") << QRect(300, 200, 900, 650) << QList<QRect>{LARGE} << true;
        QTest::newRow("on the second of two screens")
            << QRect(2700, 120, 800, 700) << QList<QRect>{LARGE, QRect(2560, 0, 1920, 1080)} << true;
        QTest::newRow("second screen gone") << QRect(2700, 120, 800, 700) << QList<QRect>{LARGE} << false;
        QTest::newRow("screen now smaller") << QRect(100, 100, 950, 950) << QList<QRect>{LAPTOP_1366} << false;
        QTest::newRow("half off the screen") << QRect(-500, 100, 900, 650) << QList<QRect>{LARGE} << false;
    }

    void placeIsRememberedOutsideTheDiary()
    {
        QFETCH(QRect, place);
        QFETCH(QList<QRect>, screens);
        QFETCH(bool, restored);
        QFile::remove(user_settings_file());

        QWidget last_run;
        last_run.setGeometry(place);
        remember_window_place(last_run);
        QVERIFY(user_settings_file().startsWith(dir.filePath(QStringLiteral("config/"))));
        QVERIFY(QFile::exists(user_settings_file()));

        QWidget next_run;
        const QRect designed_place(100, 100, 700, 500);
        next_run.setGeometry(designed_place);
        QCOMPARE(restore_window_place(next_run, screens), restored);
        QCOMPARE(next_run.geometry(), restored ? place : designed_place);
        QVERIFY(!next_run.isMaximized());
    }

    void maximisedWindowOpensMaximisedWithItsSizeKept()
    {
        QFile::remove(user_settings_file());
        QWidget last_run;
        last_run.setGeometry(QRect(200, 150, 900, 700));
        last_run.setWindowState(Qt::WindowMaximized);
        last_run.show();
        QVERIFY(QTest::qWaitForWindowExposed(&last_run));
        remember_window_place(last_run);

        QWidget next_run;
        QVERIFY(restore_window_place(next_run, {LARGE}));
        QVERIFY(next_run.windowState() & Qt::WindowMaximized);
        QCOMPARE(next_run.normalGeometry(), QRect(200, 150, 900, 700));
    }

    void unreadablePlaceIsIgnored_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("not a settings file") << QByteArray("\x89PNG\r\n\x1a\n\0\0garbage", 16);
        QTest::newRow("geometry not a rectangle") << QByteArray("[main_window]\ngeometry=창문\n");
        QTest::newRow("empty rectangle") << QByteArray("[main_window]\ngeometry=@Rect(10 10 0 0)\n");
    }

    void unreadablePlaceIsIgnored()
    {
        QFETCH(QByteArray, contents);
        QDir().mkpath(QFileInfo(user_settings_file()).path());
        QFile file(user_settings_file());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
        file.close();

        QWidget window;
        window.setGeometry(100, 100, 700, 500);
        QVERIFY(!restore_window_place(window, {LARGE}));
        QCOMPARE(window.geometry(), QRect(100, 100, 700, 500));
        QVERIFY(!window.isMaximized());
    }

    // The remembered folders and the window's place share one file, found by
    // the names the program starts with.
    void settingsRoundTripInOneFile()
    {
        QDir(dir.filePath(QStringLiteral("config"))).removeRecursively();
        QCOMPARE(user_settings_file(), dir.filePath(QStringLiteral("config/DoranDiary/DoranDiary.conf")));
        const QString photos = dir.filePath(QStringLiteral("home/사진 모음"));
        QVERIFY(QDir().mkpath(photos));
        QCOMPARE(start_folder(FileKind::Photo), dir.filePath(QStringLiteral("home/Pictures")));
        remember_folder(FileKind::Photo, photos + QStringLiteral("/바다.png"));
        QWidget last_run;
        last_run.setGeometry(QRect(300, 200, 900, 650));
        remember_window_place(last_run);

        QCOMPARE(QDir(dir.filePath(QStringLiteral("config"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("DoranDiary")});
        QCOMPARE(QDir(dir.filePath(QStringLiteral("config/DoranDiary"))).entryList(QDir::Files),
                 QStringList{QStringLiteral("DoranDiary.conf")});
        QCOMPARE(start_folder(FileKind::Photo), photos);
        QWidget next_run;
        QVERIFY(restore_window_place(next_run, {LARGE}));
        QCOMPARE(next_run.geometry(), QRect(300, 200, 900, 650));
    }

    // What the two files of earlier versions held is taken over, and they
    // are left as they were.
    void earlierSettingsAreTakenOver()
    {
        const QString config = dir.filePath(QStringLiteral("config"));
        QDir(config).removeRecursively();
        const QString pdfs = dir.filePath(QStringLiteral("home/보고서"));
        QVERIFY(QDir().mkpath(pdfs));
        QVERIFY(QDir().mkpath(config + QStringLiteral("/kr.dorandiary.DoranDiary")));
        QVERIFY(QDir().mkpath(config + QStringLiteral("/DoranDiary")));
        const QByteArray folders = "[folders]\npdf=" + pdfs.toUtf8() + "\n";
        const QByteArray place = "[main_window]\ngeometry=@Rect(300 200 900 650)\nmaximized=false\n";
        write_file(config + QStringLiteral("/DoranDiary/DoranDiary.ini"), folders);
        write_file(config + QStringLiteral("/kr.dorandiary.DoranDiary/window.conf"), place);

        QCOMPARE(start_folder(FileKind::Pdf), pdfs);
        QVERIFY(QFile::exists(user_settings_file()));
        QWidget next_run;
        QVERIFY(restore_window_place(next_run, {LARGE}));
        QCOMPARE(next_run.geometry(), QRect(300, 200, 900, 650));
        QCOMPARE(file_bytes(config + QStringLiteral("/DoranDiary/DoranDiary.ini")), folders);
        QCOMPARE(file_bytes(config + QStringLiteral("/kr.dorandiary.DoranDiary/window.conf")), place);
    }

    // Something other than a plain file of a sane size in the settings
    // file's place (or its lock file's) is never opened: the start goes on
    // at once with the defaults, and the thing is left as it was.
    void strangeSettingsFileIsLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("in_place_of_lock");
        QTest::newRow("named pipe") << "pipe" << false;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("300 MB file") << "huge" << false;
        QTest::newRow("named pipe as its lock file") << "pipe" << true;
    }

    void strangeSettingsFileIsLeftAlone()
    {
        QFETCH(QString, kind);
        QFETCH(bool, in_place_of_lock);
        QDir(dir.filePath(QStringLiteral("config"))).removeRecursively();
        const QString settings = user_settings_file();
        QVERIFY(QDir().mkpath(QFileInfo(settings).path()));
        // A place the program would use at once if it read it.
        const QByteArray remembered = "[main_window]\ngeometry=@Rect(300 200 900 650)\n[folders]\nphoto="
                                      + dir.path().toUtf8() + "\n";
        write_file(settings, remembered);
        const QString strange = in_place_of_lock ? settings + QStringLiteral(".lock") : settings;
        QFile::remove(strange);
        if (kind == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(strange).constData(), 0600), 0);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(strange));
        } else {
            write_file(strange, remembered);
            QVERIFY(QFile(strange).resize(300 * 1024 * 1024)); // sparse: no disk taken
        }
        const QString before = kind_of(strange);

        PipeRescue rescue({settings, settings + QStringLiteral(".lock")});
        StartedWindow started = start_main_window(diary_path());
        QVERIFY(started.window);
        const QString photo_folder = start_folder(FileKind::Photo);
        remember_window_place(*started.window);
        remember_folder(FileKind::Photo, dir.filePath(QStringLiteral("home/x.png")));
        QVERIFY2(!rescue.finish(), "waited on a named pipe");

        QCOMPARE(photo_folder, dir.filePath(QStringLiteral("home/Pictures")));
        QWidget next_run;
        next_run.setGeometry(QRect(100, 100, 700, 500));
        QVERIFY(!restore_window_place(next_run, {LARGE}));
        QCOMPARE(next_run.geometry(), QRect(100, 100, 700, 500));
        QCOMPARE(kind_of(strange), before);
        if (in_place_of_lock)
            QCOMPARE(file_bytes(settings), remembered);
    }

private:
    // A diary of its own for every window, so that none waits on another's.
    QString diary_path() { return dir.filePath(QStringLiteral("diary-%1.db").arg(++diaries)); }

    std::unique_ptr<QWidget> build(const QString& kind)
    {
        if (kind == QLatin1String("main window"))
            return std::make_unique<DiaryWindow>(diary_path());
        if (kind == QLatin1String("about"))
            return std::make_unique<AboutDialog>();
        if (kind == QLatin1String("guide"))
            return std::make_unique<HelpDialog>();
        if (kind == QLatin1String("statistics"))
            return std::make_unique<StatisticsDialog>(
                QStringLiteral("📊 2024년 03월 감정 통계"),
                MoodCounts{{QStringLiteral("답답한"), 4}, {QStringLiteral("외로운"), 3}, {QStringLiteral("슬픈"), 2},
                           {QStringLiteral("부끄러운"), 1}},
                MoodCounts{{QStringLiteral("기쁜"), 5}, {QStringLiteral("감동한"), 1}});
        if (kind == QLatin1String("period"))
            return std::make_unique<PeriodSelectionDialog>(QDate(2024, 3, 7));
        if (kind == QLatin1String("merge")) {
            // One note written differently on two computers, both with a photo.
            MergeSide side;
            side.note_without_photo.emotion = QStringLiteral("놀이터에서 놀았다");
            side.has_photo = true;
            MergeItem item;
            item.kind = MergeKind::Conflict;
            item.user = QStringLiteral("민지");
            item.date = QDate(2024, 3, 7);
            item.here = item.there = side;
            MergePreview preview;
            preview.items << item;
            preview.conflicts = 1;
            return std::make_unique<MergeDialog>(preview, [](int, bool) { return QImage(); });
        }
        db = std::make_unique<DatabaseManager>(diary_path());
        return std::make_unique<CalendarDialog>(*db, 1);
    }

    QTemporaryDir dir;
    FakePrompts* fake = nullptr;
    std::unique_ptr<DatabaseManager> db;
    int diaries = 0;
};

QTEST_MAIN(TestScreenFit)
#include "tst_screen_fit.moc"
