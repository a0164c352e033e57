#include "brunsolt_edition.h"

#include "resources/product_info.h"

const EditionProfile& BrunsoltEdition()
{
    static const EditionProfile profile{
        Edition::Brunsolt,
        res::kBrunsoltHelpAddress,
        L"Quillmoor\\Brunsolt\\18.0",
        false,
    };
    return profile;
}
