// How the main window's form is reached without a mouse and without sight:
// the names a screen reader speaks and the order of the Tab key.
#include "app/doran_diary_app.h"

#include "app/photo_drop_label.h"
#include "uikit/spoken_text.h"

#include <QComboBox>
#include <QPushButton>
#include <QTextEdit>

void DoranDiaryApp::set_accessibility()
{
    date_btn->setAccessibleDescription(QStringLiteral("달력을 열어 다른 날짜를 고릅니다."));
    observer_combo->setAccessibleName(QStringLiteral("관찰자"));
    observer_combo->setAccessibleDescription(QStringLiteral("기록을 쓰는 사람"));
    add_observer_btn->setAccessibleName(QStringLiteral("관찰자 추가"));
    user_combo->setAccessibleName(QStringLiteral("사용자"));
    user_combo->setAccessibleDescription(QStringLiteral("기록의 주인공"));
    add_user_btn->setAccessibleName(QStringLiteral("사용자 추가"));

    // The editors are named by their box titles; the question each box asks
    // is shown only while it is empty, so it is offered as the description.
    const struct
    {
        QTextEdit* editor;
        QString name;
    } editors[] = {{emotion_text, QStringLiteral("감정")},
                   {growth_text, QStringLiteral("성장다짐")},
                   {learning_text, QStringLiteral("오늘의 배움")}};
    for (const auto& [editor, name] : editors) {
        editor->setAccessibleName(name);
        editor->setAccessibleDescription(editor->placeholderText());
    }

    photo_label->setAccessibleName(QStringLiteral("오늘의 추억 사진"));
    describe_photo_box(!photo_label->pixmap().isNull());

    // The word itself is the name; which of the two lists it belongs to is
    // shown only by the frame around it.
    for (QPushButton* btn : std::as_const(low_buttons)) {
        btn->setAccessibleName(btn->text());
        btn->setAccessibleDescription(QStringLiteral("기운이 떨어질 때"));
    }
    for (QPushButton* btn : std::as_const(high_buttons)) {
        btn->setAccessibleName(btn->text());
        btn->setAccessibleDescription(QStringLiteral("기운이 차오를 때"));
    }

    save_btn->setAccessibleName(QStringLiteral("기록 저장하기"));
    stat_btn->setAccessibleName(QStringLiteral("통계 보기"));
    pdf_btn->setAccessibleName(QStringLiteral("PDF 내보내기"));

    name_decorated_texts(this);
}

void DoranDiaryApp::describe_photo_box(bool has_photo)
{
    photo_label->setAccessibleDescription(
        has_photo ? QStringLiteral("사진이 있습니다. Enter나 스페이스 키로 다른 사진을 고르고, "
                                   "메뉴 키로 사진을 삭제합니다.")
                  : QStringLiteral("사진이 없습니다. Enter나 스페이스 키로 사진 파일을 고르거나, "
                                   "사진 파일을 끌어다 놓으세요."));
}

void DoranDiaryApp::set_tab_order()
{
    // The page scrolls to whatever takes focus; as a stop of its own it would
    // be a silent, nameless step before the first control.
    centralWidget()->setFocusPolicy(Qt::NoFocus);

    // A diary text has no use for tab characters, while a keyboard user has
    // to be able to leave the box: Tab moves on, as everywhere else.
    for (QTextEdit* editor : {emotion_text, growth_text, learning_text})
        editor->setTabChangesFocus(true);

    // Top to bottom, left to right, as the form reads.
    QList<QWidget*> order = {date_btn,     observer_combo, add_observer_btn, user_combo,
                             add_user_btn, emotion_text,   growth_text,      learning_text,
                             photo_label};
    for (QPushButton* btn : low_buttons + high_buttons)
        order.append(btn);
    order << save_btn << stat_btn << pdf_btn;
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The window opens with focus on itself, so that nothing on the form is
    // drawn as focused before the user goes there; the first Tab reaches the
    // date button.
    setFocus();
}
