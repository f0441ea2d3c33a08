#pragma once

#include "store/note_search.h"

#include <QString>
#include <QStringList>

// The mood words of a note as one text for an excerpt: both lists, ", " between.
QString searchable_moods(const QString& low, const QString& high);

// Every place where one of the words occurs in `text`, letter case aside,
// in order; overlapping places are one.
QList<MatchRange> occurrences(const QString& text, const QStringList& words);

// Sets the result's excerpt to one line of `text` around the first match,
// and its marks to the matches within it.
void excerpt_around(const QString& text, const QStringList& words, SearchResult& result);
