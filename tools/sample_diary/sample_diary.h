#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

// What a sample diary holds. Every note is a pure function of the seed, the
// user and the date, so any note can be recomputed without reading the file.
struct SampleDiaryPlan
{
    quint64 seed = 1;
    int users = 3;
    int observers = 2;
    int years = 10;
    double photo_share = 0.85;
    // Distinct photos to draw from; 0 gives every note a photo of its own.
    int photo_pool = 40;
    QDate last_day = QDate(2025, 12, 31);

    QDate first_day() const { return last_day.addYears(-years).addDays(1); }
    // A file-name-safe summary of every field, for caches of generated diaries.
    QString key() const;
};

struct SampleNote
{
    QString observer;
    QString emotion;
    QString growth;
    QString learning;
    QStringList mood_low;
    QStringList mood_high;
    // Which generated photo the note carries; negative for none.
    qint64 photo_key = -1;
};

struct SampleDiaryReport
{
    int users = 0;
    int observers = 0;
    qint64 notes = 0;
    qint64 photos = 0;
    qint64 photo_bytes = 0;
};

// A generated diary could not be written; the message is for the user.
class SampleDiaryError : public std::runtime_error
{
public:
    explicit SampleDiaryError(const QString& message)
        : std::runtime_error(message.toStdString())
        , message_(message)
    {
    }
    QString message() const { return message_; }

private:
    QString message_;
};

// Empty when the plan can be generated, else what is wrong with it.
QString check_sample_plan(const SampleDiaryPlan& plan);

QString sample_user_name(int user_index);
QString sample_observer_name(int observer_index);
SampleNote sample_note(const SampleDiaryPlan& plan, int user_index, const QDate& date);
// The PNG bytes of a generated 1024 × 768 photo, encoded as the editor encodes
// a photo it takes in.
QByteArray sample_photo_png(const SampleDiaryPlan& plan, qint64 photo_key);

// Writes a new diary file at `path` (which must not exist yet) through the
// note store, one committed save per note, dates ascending and every user's
// note of a day before the next day. `progress` gets (notes written, total).
// Throws SampleDiaryError, or StoreError when the store fails.
SampleDiaryReport write_sample_diary(const SampleDiaryPlan& plan, const QString& path,
                                     const std::function<void(qint64, qint64)>& progress = {});
