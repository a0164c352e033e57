#include "calvether_edition.h"

#include "resources/product_info.h"

const EditionProfile& CalvetherEdition()
{
    static const EditionProfile profile{
        Edition::Calvether,
        res::kCalvetherHelpAddress,
        L"Quillmoor\\Calvether\\18.0",
        true,
    };
    return profile;
}
