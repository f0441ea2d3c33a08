#pragma once

// What the merge dialog's two sources share: the size of a thumbnail and
// the words for counts and choices. Only the dialog's own sources include it.

#include "store/diary_merge.h"

#include <QSize>
#include <QString>

namespace merge_dialog_parts {

inline const QSize THUMBNAIL(160, 120);

QString count_words(int n);
QString choice_words(MergeChoice choice);

} // namespace merge_dialog_parts
