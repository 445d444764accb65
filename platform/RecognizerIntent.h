/*
 * Spells out the action, keys and values of speech requests and results as shared inline
 * constants, so that the code writing a request and the code reading it use the same text.
 */
#pragma once
// The names the speech recogniser's requests and results are written with.
namespace RecognizerIntent {
inline constexpr const char* ACTION_RECOGNITION_SERVICE = "android.speech.RecognitionService";
inline constexpr const char* EXTRA_LANGUAGE_MODEL = "android.speech.extra.LANGUAGE_MODEL";
// A value to store under EXTRA_LANGUAGE_MODEL, not a key.
inline constexpr const char* LANGUAGE_MODEL_FREE_FORM = "free_form";
inline constexpr const char* EXTRA_LANGUAGE = "android.speech.extra.LANGUAGE";
inline constexpr const char* EXTRA_PREFER_OFFLINE = "android.speech.extra.PREFER_OFFLINE";
inline constexpr const char* EXTRA_STRING_ARRAY = "android.speech.extra.STRING_ARRAY";
// Has no "android.speech.extra." prefix, unlike the other keys here.
inline constexpr const char* EXTRA_CALLING_PACKAGE = "calling_package";
inline constexpr const char* EXTRA_PARTIAL_RESULTS = "android.speech.extra.PARTIAL_RESULTS";
inline constexpr const char* RESULTS_RECOGNITION = "android.speech.extra.RESULTS_RECOGNITION";
inline constexpr const char* CONFIDENCE_SCORES = "android.speech.extra.CONFIDENCE_SCORES";
}  // namespace RecognizerIntent
