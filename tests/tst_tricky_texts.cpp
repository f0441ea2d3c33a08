// Texts and names that look like SQL, format strings, markup or nothing at
// all: saved through the window and read back exactly, the schema untouched.
// Texts of megabytes: shown at once within a bounded memory, and saved back
// whole.
#include "app/editor_text.h"
#include "store/note_search.h"
#include "support/diary_window.h"
#include "support/diaries.h"
#include "support/fake_prompts.h"
#include "support/raw_db.h"
#include "support/widgets.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace {

QString long_text()
{
    QString text;
    for (int i = 0; text.size() < 10'000; ++i)
        text += (i % 40 == 39) ? QStringLiteral("\n") : QString(QChar(u'가' + (i * 7) % 11172));
    return text.left(10'000);
}

// A note of 10 MB, as another tool or a paste might leave it: a text without
// a line break, one of 400,000 short lines, and one without even a space.
NoteData huge_note()
{
    NoteData note;
    note.date = QDate::currentDate();
    note.observer = FIXTURE_OBSERVER;
    for (int i = 0; note.emotion.size() < 3'000'000; ++i)
        note.emotion += QStringLiteral("낱말%1 ").arg(i);
    note.growth = QStringLiteral("한 줄\n").repeated(400'000);
    note.learning = QString(1'000'000, QChar(u'글'));
    return note;
}

void save(const QString& path, const NoteData& note)
{
    DatabaseManager db(path);
    QCOMPARE(save_over(db, 1, note).outcome, SaveOutcome::Saved);
}

// A diary as the window finds it, its search index built, with `note`.
void make_diary_with(const QString& path, const NoteData& note)
{
    {
        DatabaseManager db(path);
        db.add_user(FIXTURE_USER);
        db.add_observer(FIXTURE_OBSERVER);
        NoteSearch(db).build_search_index();
    }
    save(path, note);
}

// The peak memory, in kilobytes, of a process that shows the window on `path`.
long peak_showing(const QString& path)
{
    QProcess probe;
    probe.start(QStringLiteral(WINDOW_PROBE), {path});
    if (!probe.waitForFinished(60'000) || probe.exitCode() != 0)
        return -1;
    const QList<QByteArray> lines = probe.readAllStandardOutput().split('\n');
    return lines.value(1).split(' ').value(2).toLong();
}

QStringList schema(const QString& path)
{
    QStringList sql;
    for (const QVariantList& row : RawDb(path).rows("SELECT sql FROM sqlite_master ORDER BY name"))
        sql << row.value(0).toString();
    return sql;
}

} // namespace

class TestTrickyTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void textsRoundTripThroughTheWindow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quotes") << QStringLiteral("\"큰따옴표\" 'single' `back` ‘둥근’ “따옴표”");
        QTest::newRow("SQL") << QStringLiteral("'); DROP TABLE notes;--");
        QTest::newRow("percent signs") << QStringLiteral("100% 확실 %s %d %n %% %1 %L2");
        QTest::newRow("control characters")
            << QStringLiteral("탭\t종\x07벨\x01\x02\x1b[31m색\x0c쪽\x7f 줄\n바꿈");
        QTest::newRow("right to left") << QStringLiteral("مرحبا بالعالم שלום 한국어 \u202E뒤집힘\u202C 끝");
        QTest::newRow("10,000 characters") << long_text();
        QTest::newRow("emoji") << QStringLiteral("👨‍👩‍👧‍👦 가족 🇰🇷 ❤️ 🧑🏽‍🚀 😊");
        QTest::newRow("markup") << QStringLiteral("<b>굵게</b> &amp; <script>alert(1)</script>");
        QTest::newRow("blank lines and spaces") << QStringLiteral("\n\n  앞뒤 공백  \n\t\n");
        QTest::newRow("backslashes") << QStringLiteral("C:\\Users\\도란\\n 은 줄바꿈이 아님 \\0");
    }

    void textsRoundTripThroughTheWindow()
    {
        QFETCH(QString, text);
        const QString path = dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".db"));
        FakePrompts* fake = FakePrompts::install();
        const QString variants[3] = {text, text + QStringLiteral(" 다짐"), QStringLiteral("배움 ") + text};
        {
            DiaryWindow app(path);
            const QStringList fresh_schema = schema(path);
            fake->text_answers << text;
            app.add_new_user();
            fake->text_answers << text;
            app.add_new_observer();
            app.emotion_text->setPlainText(variants[0]);
            app.growth_text->setPlainText(variants[1]);
            app.learning_text->setPlainText(variants[2]);
            // What the form holds is what must be stored.
            const QString shown = app.emotion_text->toPlainText();
            QCOMPARE(shown, text);
            app.save_data();
            QCOMPARE(fake->messages.last().title, QStringLiteral("성공"));
            QCOMPARE(schema(path), fresh_schema);

            const auto rows = RawDb(path).rows(
                "SELECT observer_name, emotion_text, growth_text, learning_text FROM notes");
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows[0][0].toString().toUtf8(), text.toUtf8());
            for (int k = 0; k < 3; ++k)
                QCOMPARE(rows[0][k + 1].toString().toUtf8(), variants[k].toUtf8());
            QCOMPARE(RawDb(path).rows("SELECT name FROM users")[0][0].toString().toUtf8(), text.toUtf8());
        }
        // Another start of the program shows the same, and saving it again
        // unchanged leaves the file's texts as they were.
        DiaryWindow app(path);
        QCOMPARE(app.user_combo->currentText(), text);
        QCOMPARE(app.observer_combo->currentText(), text);
        QCOMPARE(app.emotion_text->toPlainText(), variants[0]);
        QCOMPARE(app.growth_text->toPlainText(), variants[1]);
        QCOMPARE(app.learning_text->toPlainText(), variants[2]);
        const auto before = all_notes(path);
        app.save_data();
        QCOMPARE(all_notes(path), before);
    }

    // Names that differ only by letter case or a trailing space are
    // different people, each with a diary of their own.
    void nearlyEqualNamesStayApart()
    {
        const QString path = dir.filePath(QStringLiteral("names.db"));
        FakePrompts* fake = FakePrompts::install();
        DiaryWindow app(path);
        const QStringList users = {QStringLiteral("민지"), QStringLiteral("민지 "), QStringLiteral("Minji"),
                                   QStringLiteral("minji"), QStringLiteral("'); DROP TABLE users;--"),
                                   QStringLiteral("100%"), QStringLiteral("O'Brien \"Bob\""),
                                   QStringLiteral("🌸"), QStringLiteral("نور")};
        for (const QString& name : users) {
            fake->text_answers << name;
            app.add_new_user();
            QCOMPARE(app.user_combo->currentText(), name);
            app.emotion_text->setPlainText(QStringLiteral("[%1]의 기록").arg(name));
            app.save_data();
            QCOMPARE(fake->messages.last().title, QStringLiteral("성공"));
        }
        QCOMPARE(combo_texts(app.user_combo), users);
        fake->text_answers << QStringLiteral("민지 ");
        app.add_new_user();
        QCOMPARE(fake->messages.last().text, QStringLiteral("이미 존재하는 이름입니다."));

        for (int i = 0; i < users.size(); ++i) {
            app.user_combo->setCurrentIndex(i);
            QCOMPARE(app.emotion_text->toPlainText(), QStringLiteral("[%1]의 기록").arg(users[i]));
        }

        for (const QString& name : {QStringLiteral("엄마"), QStringLiteral("엄마 "), QStringLiteral(" 엄마")}) {
            fake->text_answers << name;
            app.add_new_observer();
        }
        app.user_combo->setCurrentIndex(0);
        app.observer_combo->setCurrentIndex(1);
        app.save_data();
        app.observer_combo->setCurrentIndex(0);
        fake->choices << QStringLiteral("저장 안 함");
        app.load_data();
        QCOMPARE(app.observer_combo->currentText(), QStringLiteral("엄마 "));
        QCOMPARE(combo_texts(app.observer_combo),
                 (QStringList{QStringLiteral("엄마"), QStringLiteral("엄마 "), QStringLiteral(" 엄마")}));
    }

    // The editor shows some characters differently from how they are kept
    // ("\r\n", a no-break space, the Unicode line and paragraph separators).
    // A note written by another tool keeps them when it is saved again
    // untouched; once edited, the editor's text is what counts.
    void textsFromAnotherToolSurviveAnUntouchedSave()
    {
        const QString path = dir.filePath(QStringLiteral("foreign.db"));
        make_diary(path);
        const QString odd = QStringLiteral("윈도우 줄\r\n바꿈\r옛 맥\u00A0붙은 칸\u2028줄\u2029문단");
        QVERIFY(RawDb(path).run("UPDATE notes SET emotion_text = ?, learning_text = ? WHERE date = ?",
                                {odd, odd, today_text()}));
        FakePrompts::install();
        DiaryWindow app(path);
        QVERIFY(app.emotion_text->toPlainText() != odd); // the editor's own rendering
        app.growth_text->setPlainText(QStringLiteral("이것만 고침"));
        app.save_data();
        auto stored = RawDb(path).rows("SELECT emotion_text, growth_text, learning_text FROM notes WHERE date = ?",
                                       {today_text()});
        QCOMPARE(stored[0][0].toString(), odd);
        QCOMPARE(stored[0][1].toString(), QStringLiteral("이것만 고침"));
        QCOMPARE(stored[0][2].toString(), odd);

        app.emotion_text->setPlainText(QStringLiteral("새로 씀"));
        app.save_data();
        stored = RawDb(path).rows("SELECT emotion_text, learning_text FROM notes WHERE date = ?", {today_text()});
        QCOMPARE(stored[0][0].toString(), QStringLiteral("새로 씀"));
        QCOMPARE(stored[0][1].toString(), odd);

        // Clearing the form for another date forgets the stored text.
        app.navigate_to(app.current_user(), QDate::currentDate().addDays(10));
        app.save_data();
        QCOMPARE(stored_note(DatabaseManager(path), 1, QDate::currentDate().addDays(10).toString(QStringLiteral("yyyy-MM-dd")))
                     ->learning,
                 QString());
    }

    // A note of 10 MB shows its texts' beginnings at once, says so under
    // each, and is saved back unchanged; an edit of a beginning keeps the
    // rest.
    void hugeNoteShowsItsBeginningsAndKeepsTheRest()
    {
        const QString path = dir.filePath(QStringLiteral("huge.db"));
        const NoteData note = huge_note();
        QVERIFY(note.emotion.toUtf8().size() + note.growth.toUtf8().size() + note.learning.toUtf8().size()
                > 10'000'000);
        make_diary_with(path, note);
        FakePrompts* fake = FakePrompts::install();
        DiaryWindow app(path);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        const QString texts[3] = {note.emotion, note.growth, note.learning};
        const char* cut_lines[3] = {"emotion_cut_line", "growth_cut_line", "learning_cut_line"};
        QTextEdit* editors[3] = {app.emotion_text, app.growth_text, app.learning_text};
        for (int k = 0; k < 3; ++k) {
            const QString shown = editors[k]->toPlainText();
            QVERIFY(!shown.isEmpty() && shown.size() <= MOST_SHOWN);
            QVERIFY(texts[k].startsWith(shown));
            const auto* cut_line = app.part<QLabel>(cut_lines[k]);
            QVERIFY(cut_line->isVisible());
            QVERIFY2(cut_line->text().startsWith(QStringLiteral("글이 길어 앞의 ")), qPrintable(cut_line->text()));
        }
        QVERIFY(!app.has_unsaved_changes());

        const auto before = all_notes(path);
        QVERIFY(app.save_data());
        QCOMPARE(all_notes(path), before);

        app.emotion_text->moveCursor(QTextCursor::Start);
        QTest::keyClicks(app.emotion_text, QStringLiteral("ab"));
        QVERIFY(app.has_unsaved_changes());
        QVERIFY(app.save_data());
        QCOMPARE(fake->messages.last().title, QStringLiteral("성공"));
        const std::optional<NoteData> saved = DatabaseManager(path).load_note(1, QDate::currentDate()).note;
        QVERIFY(saved);
        QCOMPARE(saved->emotion, QStringLiteral("ab") + note.emotion);
        QCOMPARE(saved->growth, note.growth);
        QCOMPARE(saved->learning, note.learning);

        // A short note again: the whole text, and nothing said.
        app.navigate_to(app.current_user(), QDate::currentDate().addDays(-1));
        QCOMPARE(app.emotion_text->toPlainText(), QString());
        QVERIFY(!app.part<QLabel>("emotion_cut_line")->isVisible());
    }

    // Showing the note of 10 MB holds little more memory than showing a
    // short one (it held 477 MB when the editors laid out every letter).
    void hugeNoteIsShownWithinABoundedMemory()
    {
        const QString small = dir.filePath(QStringLiteral("small-probe.db"));
        const QString huge = dir.filePath(QStringLiteral("huge-probe.db"));
        NoteData note;
        note.date = QDate::currentDate();
        note.emotion = QStringLiteral("짧은 기록");
        make_diary_with(small, note);
        make_diary_with(huge, huge_note());
        const long small_kb = peak_showing(small);
        const long huge_kb = peak_showing(huge);
        QVERIFY(small_kb > 0 && huge_kb > 0);
        QVERIFY2(huge_kb < small_kb + 60 * 1024,
                 qPrintable(QStringLiteral("%1 MB against %2 MB").arg(huge_kb / 1024).arg(small_kb / 1024)));
    }

private:
    QTemporaryDir dir;
};

QTEST_MAIN(TestTrickyTexts)
#include "tst_tricky_texts.moc"
