#pragma once

// What the main window's tests share: a window on a diary in a temporary
// folder, with prompts that answer for the user.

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
