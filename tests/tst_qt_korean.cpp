/*
 * Checks the words Qt itself puts on message boxes, input dialogs, context menus and its file
 * dialog, in Korean once install_qt_korean() has succeeded and in English after it has failed.
 * Each helper builds one widget and returns its texts as a list. The test rows carry the helper
 * itself, not its result, so the widget is built only when the test calls it, under the
 * translations in force at that moment. Those translations belong to the whole application, so a
 * test that takes them away affects what comes after it.
 */
#include "uikit/qt_korean.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

// The visible words of a menu, shortcuts and separators left out.
QStringList menu_words(QMenu& menu)
{
    // Qt writes a shortcut into the action's text after a tab, so "&Undo\tCtrl+Z" gives "&Undo";
    // the ampersand of the mnemonic stays and is part of what is compared.
    QStringList words;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator())
            words << action->text().section(QLatin1Char('\t'), 0, 0);
    }
    return words;
}

QStringList button_texts(const QDialogButtonBox* box, const QList<QDialogButtonBox::StandardButton>& which)
{
    QStringList texts;
    for (const QDialogButtonBox::StandardButton button : which)
        texts << (box && box->button(button) ? box->button(button)->text() : QStringLiteral("<none>"));
    return texts;
}

QStringList message_box_buttons()
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("제목"), QStringLiteral("내용"),
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No
                        | QMessageBox::Save | QMessageBox::Close);
    QStringList texts;
    for (const QMessageBox::StandardButton button :
         {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::No, QMessageBox::Save,
          QMessageBox::Close})
        texts << box.button(button)->text();
    return texts;
}

QStringList input_dialog_buttons()
{
    QInputDialog dialog;
    dialog.setLabelText(QStringLiteral("사용자 이름"));
    // The dialog creates its button box only when it is first shown; before that findChild() would
    // return null.
    dialog.show();
    return button_texts(dialog.findChild<QDialogButtonBox*>(), {QDialogButtonBox::Ok, QDialogButtonBox::Cancel});
}

QStringList line_edit_menu()
{
    QLineEdit edit(QStringLiteral("오늘"));
    // The caller owns the menu. Declared after the edit, it is destroyed first, while its edit
    // still exists.
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    return menu_words(*menu);
}

QStringList text_edit_menu()
{
    QTextEdit edit(QStringLiteral("오늘의 배움"));
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    return menu_words(*menu);
}

// Qt's own file dialog, as the offscreen platform and desktops without a portal show it.
QStringList file_dialog_words()
{
    QFileDialog dialog(nullptr, QStringLiteral("사진 선택"));
    // A native dialog would have no Qt child widgets to search for buttons and labels.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.show();
    QStringList words = button_texts(dialog.findChild<QDialogButtonBox*>(),
                                     {QDialogButtonBox::Open, QDialogButtonBox::Cancel});
    const QLabel* look_in = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    words << (look_in ? look_in->text() : QStringLiteral("<none>"));
    return words;
}

using Words = QStringList (*)();

} // namespace

// Lets a function pointer travel in a QVariant, as test columns do. The macro must stand outside
// any namespace.
Q_DECLARE_METATYPE(Words)

class TestQtKorean : public QObject
{
    Q_OBJECT

private slots:
    // A failure here keeps the test functions from running, so none of them reports wrong words
    // merely because translations are absent.
    void initTestCase()
    {
        // Registered to run under an English and a C locale: Korean must not come from the system.
        QVERIFY2(QLocale::system().language() != QLocale::Korean, "run this test under a non-Korean locale");
        QVERIFY2(install_qt_korean(), "Qt's Korean translations (qt6-translations-l10n) are not installed");
    }

    void standard_texts_are_korean_data()
    {
        QTest::addColumn<Words>("words");
        QTest::addColumn<QStringList>("korean");
        QTest::addColumn<QStringList>("english");

        // The cast gives the entry exactly the column's type, a function pointer.
        QTest::newRow("message box buttons")
            << Words(message_box_buttons)
            << QStringList{"확인", "취소", "예(&Y)", "아니요(&N)", "저장", "닫기"}
            << QStringList{"OK", "Cancel", "&Yes", "&No", "Save", "Close"};
        QTest::newRow("input dialog buttons")
            << Words(input_dialog_buttons) << QStringList{"확인", "취소"} << QStringList{"OK", "Cancel"};
        const QStringList editing_ko{"실행 취소(&U)", "다시 실행(&R)", "잘라내기(&T)", "복사(&C)",
                                     "붙여넣기(&P)", "삭제", "모두 선택"};
        const QStringList editing_en{"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"};
        QTest::newRow("line edit context menu") << Words(line_edit_menu) << editing_ko << editing_en;
        QTest::newRow("text edit context menu") << Words(text_edit_menu) << editing_ko << editing_en;
        QTest::newRow("file dialog")
            << Words(file_dialog_words) << QStringList{"열기(&O)", "취소", "다음에서 찾기:"}
            << QStringList{"&Open", "Cancel", "Look in:"};
    }

    void standard_texts_are_korean()
    {
        QFETCH(Words, words);
        QFETCH(QStringList, korean);
        QCOMPARE(words(), korean);
        // A default-constructed QLocale is the program's default, which must be Korean although
        // the system's is not.
        QCOMPARE(QLocale().language(), QLocale::Korean);
    }

    // Without Qt's translations the program still starts, Korean where it
    // speaks itself and English where Qt does; installing them later takes over.
    void missing_translations_leave_english_data() { standard_texts_are_korean_data(); }

    void missing_translations_leave_english()
    {
        QFETCH(Words, words);
        QFETCH(QStringList, korean);
        QFETCH(QStringList, english);
        QTemporaryDir empty;
        // Translations installed earlier are still active here, so the failed call must also leave
        // them without effect for the English below to appear.
        QVERIFY(!install_qt_korean(empty.path()));
        QCOMPARE(QLocale().language(), QLocale::Korean);
        QCOMPARE(words(), english);

        QVERIFY(install_qt_korean());
        // Calling words() again builds new widgets, which pick up the translations just installed.
        QCOMPARE(words(), korean);
    }
};

QTEST_MAIN(TestQtKorean)
#include "tst_qt_korean.moc"
