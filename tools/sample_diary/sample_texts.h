#pragma once

#include <QStringList>

// Sentences that parents and teachers write in a child's diary, to be
// combined into notes of realistic length and variety.
const QStringList& sample_emotion_sentences();
const QStringList& sample_growth_sentences();
const QStringList& sample_learning_sentences();
const QStringList& sample_user_names();
const QStringList& sample_observer_names();
