// Which of the two programs is running. Each executable sets it once at
// start-up; the few texts that differ between the editions read it.
#pragma once

enum class Edition { Calvether, Brunsolt };

Edition CurrentEdition();
void SetCurrentEdition(Edition edition);

inline bool IsBrunsolt() { return CurrentEdition() == Edition::Brunsolt; }

// The product name used as caption of most message boxes.
inline constexpr const wchar_t* kProductCaption = L"Quillmoor";
