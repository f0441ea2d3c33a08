// The start benchmark's floor: the main window built plainly, in a program of
// its own that links nothing but Qt Widgets. The same widgets in the same
// layout, with the same texts and emoji in the same fonts at the same sizes,
// but no style sheet, no diary, no settings and no claim: what any Qt Widgets
// program showing this window pays. Says "painted" on standard output and
// ends once the window has painted and is idle.
#include "first_paint.h"
#include "store/moods.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>

namespace {

// The program's font at a pixel size, bold or not.
QFont font_px(int px, bool bold = false)
{
    QFont font(QStringLiteral("Malgun Gothic"));
    font.setPixelSize(px);
    font.setBold(bold);
    return font;
}

template <class W>
W* with_font(W* widget, int px, bool bold = false)
{
    widget->setFont(font_px(px, bold));
    return widget;
}

QGroupBox* text_group(const QString& title, const QString& placeholder)
{
    // The style draws a box's title bold by itself; a bold font would be
    // measured narrower than it is drawn.
    auto* group = with_font(new QGroupBox(title), 16);
    auto* editor = with_font(new QTextEdit, 14);
    editor->setPlaceholderText(placeholder);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(editor);
    return group;
}

QFrame* mood_frame(const QString& heading, const QStringList& words)
{
    auto* frame = new QFrame;
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(with_font(new QLabel(heading), 14));
    auto* grid = new QGridLayout;
    for (int i = 0; i < words.size(); ++i) {
        auto* btn = with_font(new QPushButton(words[i]), 13);
        btn->setCheckable(true);
        btn->setFixedHeight(35);
        grid->addWidget(btn, i / 4, i % 4);
    }
    layout->addLayout(grid);
    return frame;
}

void add_list(QBoxLayout* row, const QString& heading)
{
    row->addWidget(with_font(new QLabel(heading), 14));
    auto* combo = with_font(new QComboBox, 14);
    combo->addItem(QStringLiteral("하늘"));
    combo->setFixedWidth(120);
    row->addWidget(combo);
    auto* add = with_font(new QPushButton(QStringLiteral("+")), 13, true);
    add->setFixedSize(30, 30);
    row->addWidget(add);
}

void add_menus(QMenuBar* bar)
{
    QMenu* file = bar->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Load Database"));
    file->addAction(QStringLiteral("기록 찾기…"));
    file->addSeparator();
    file->addAction(QStringLiteral("백업 만들기…"));
    file->addAction(QStringLiteral("백업에서 복원…"));
    QMenu* edit = bar->addMenu(QStringLiteral("편집"));
    for (const char* entry : {"사용자 이름 바꾸기…", "사용자 지우기…", "관찰자 이름 바꾸기…", "관찰자 지우기…",
                              "이 날의 기록 옮기기…", "이 날의 기록 지우기…"})
        edit->addAction(QString::fromUtf8(entry));
    QMenu* help = bar->addMenu(QStringLiteral("Help"));
    help->addAction(QStringLiteral("사용 설명서 (Guide)"));
    help->addAction(QStringLiteral("About"));
}

QWidget* page()
{
    auto* content = new QWidget;
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(30, 30, 30, 10);
    page->setSpacing(15);

    auto* top = new QHBoxLayout;
    top->addWidget(with_font(new QLabel(QStringLiteral("📅 날짜:")), 14));
    auto* date = new QPushButton(QStringLiteral("📅 ")
                                 + QDate::currentDate().toString(QStringLiteral("yyyy년 MM월 dd일"))
                                 + QStringLiteral(" ▼"));
    date->setFont(font_px(13, true));
    date->setFixedWidth(180);
    top->addWidget(date);
    top->addStretch();
    add_list(top, QStringLiteral("👀 관찰자:"));
    top->addSpacing(20);
    add_list(top, QStringLiteral("👤 사용자:"));
    page->addLayout(top);

    auto* title_row = new QGridLayout;
    title_row->setContentsMargins(0, 0, 0, 0);
    auto* title = with_font(new QLabel(QStringLiteral("도란일기")), 36, true);
    title->setAlignment(Qt::AlignCenter);
    title->setContentsMargins(30, 10, 30, 30);
    title_row->addWidget(title, 0, 0, Qt::AlignHCenter);
    auto* this_day = with_font(new QPushButton(QStringLiteral("📖 1년 전 오늘의 기록이 있어요")), 13);
    this_day->setFlat(true);
    title_row->addWidget(this_day, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    page->addLayout(title_row);

    auto* texts = new QGridLayout;
    texts->setSpacing(20);
    texts->addWidget(text_group(QStringLiteral("😊 감정"), QStringLiteral("오늘의 감정은 어땠나요?")), 0, 0);
    texts->addWidget(text_group(QStringLiteral("🌱 성장다짐"), QStringLiteral("더 나은 나를 위해 건네는 다짐 한마디는?")),
                     0, 1);
    page->addLayout(texts, 1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(
        text_group(QStringLiteral("💡 오늘의 배움"), QStringLiteral("오늘 새롭게 배우거나 깨달은 점은 무엇인가요?")), 1);
    auto* photo_group = with_font(new QGroupBox(QStringLiteral("📷 오늘의 추억")), 16);
    auto* photo_layout = new QVBoxLayout(photo_group);
    auto* photo_row = new QHBoxLayout;
    auto* photo = with_font(new QLabel(QStringLiteral("사진을 드래그하거나\n클릭하세요")), 14);
    photo->setAlignment(Qt::AlignCenter);
    photo->setFixedSize(200, 150);
    photo_row->addStretch();
    photo_row->addWidget(photo);
    photo_row->addStretch();
    photo_layout->addLayout(photo_row);
    auto* hint = with_font(new QLabel(QStringLiteral("(드래그/클릭: 추가 / 우클릭: 삭제)")), 11);
    hint->setAlignment(Qt::AlignCenter);
    photo_layout->addWidget(hint);
    middle->addWidget(photo_group, 1);
    page->addLayout(middle);

    auto* moods = new QHBoxLayout;
    moods->addWidget(mood_frame(QStringLiteral("기운이 떨어질 때 😟"), MOODS_LOW));
    moods->addWidget(mood_frame(QStringLiteral("기운이 차오를 때 😀"), MOODS_HIGH));
    page->addLayout(moods);
    return content;
}

QBoxLayout* action_row()
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(30, 10, 30, 15);
    row->setSpacing(15);
    row->addStretch();
    for (const char* text : {"💾 기록 저장하기", "📊 통계 보기", "📄 PDF 내보내기"}) {
        row->addWidget(with_font(new QPushButton(QString::fromUtf8(text)), 15, true));
        row->addSpacing(15);
    }
    row->addStretch();
    return row;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The Korean fonts, and the colour emoji before the generic fallback,
    // named without asking which of them are installed.
    QFont::insertSubstitutions(QStringLiteral("Malgun Gothic"),
                               {QStringLiteral("NanumGothic"), QStringLiteral("Noto Sans CJK KR"),
                                QStringLiteral("Noto Color Emoji")});
    app.setFont(QFont(QStringLiteral("Malgun Gothic"), 10));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("도란일기"));
    add_menus(window.menuBar());
    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(page());
    column->addWidget(scroll, 1);
    column->addLayout(action_row());
    window.setCentralWidget(central);
    window.setGeometry(100, 100, 950, 950);

    // "--stay" keeps the window open, to be looked at beside the program's.
    FirstPaint watch(&window);
    if (!app.arguments().contains(QStringLiteral("--stay")))
        app.installEventFilter(&watch);
    window.show();
    return app.exec();
}
