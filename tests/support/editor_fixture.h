#pragma once

// What the main window's tests share: a window on a diary in a temporary
// folder, with prompts that answer for the user.

#include "store/database_manager.h"
#include "support/diary_window.h"
#include "support/fake_prompts.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <memory>

// Each test function gets a fresh diary folder and fresh prompts.
class EditorTestBase : public QObject
{
    Q_OBJECT

protected:
    std::unique_ptr<QTemporaryDir> dir;
    FakePrompts* prompts = nullptr;

    QString path(const QString& name) const { return dir->filePath(name); }
    QString diary_path() const { return path(QStringLiteral("DoranDiary.db")); }

    std::unique_ptr<DiaryWindow> open_window()
    {
        return std::make_unique<DiaryWindow>(diary_path());
    }

    // The family most tests write for: 민지 (1) and 서준 (2), observed by
    // 엄마 and 아빠.
    static void add_family(DatabaseManager& db)
    {
        db.add_user(QStringLiteral("민지"));
        db.add_user(QStringLiteral("서준"));
        db.add_observer(QStringLiteral("엄마"));
        db.add_observer(QStringLiteral("아빠"));
    }

    // Adds a user through the "+" button's operation, answering its question.
    static void add_user(DiaryWindow& window, FakePrompts& prompts, const QString& name)
    {
        prompts.text_answers.enqueue(name);
        window.add_new_user();
    }

protected slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        prompts = FakePrompts::install();
    }
    void cleanup()
    {
        Prompts::install(nullptr);
        dir.reset();
    }
};
