// The product's addresses and texts, in one place: the pages, the About
// box and both editions take them from here.
#pragma once

namespace res {

constexpr const wchar_t* kHomePageAddress = L"https://www.quillmoor.example/";
constexpr const wchar_t* kCalvetherHelpAddress = L"https://www.quillmoor.example/help/calvether/";
constexpr const wchar_t* kBrunsoltHelpAddress = L"https://www.quillmoor.example/help/brunsolt/";

// The About box.
constexpr const wchar_t* kMakerSiteText = L"www.quillmoor.example";
constexpr const wchar_t* kMakerSiteAddress = L"https://www.quillmoor.example/";
constexpr const wchar_t* kSupportMailAddress = L"support@quillmoor.example";
constexpr const wchar_t* kSalesMailAddress = L"sales@quillmoor.example";
constexpr const wchar_t* kRightsNoticeText = L"Copyright (C) Quillmoor. All rights reserved.";

} // namespace res
