#include "resource_image.h"

#include <map>
#include <memory>
#include <mutex>

namespace ui {
namespace {

struct ImageEntry {
    std::function<ImagePixels()> draw;
    std::shared_ptr<const ImagePixels> drawn;
};

struct ImageTable {
    std::mutex lock;
    std::map<int, ImageEntry> images;
    // Pictures handed out stay alive when their identifier is registered again.
    std::vector<std::shared_ptr<const ImagePixels>> retired;
};

ImageTable& images()
{
    static ImageTable instance;
    return instance;
}

} // namespace

void RegisterImage(int id, std::function<ImagePixels()> draw)
{
    auto& t = images();
    std::lock_guard<std::mutex> guard(t.lock);
    auto& entry = t.images[id];
    if (entry.drawn)
        t.retired.push_back(std::move(entry.drawn));
    entry = ImageEntry{std::move(draw), nullptr};
}

const ImagePixels* FindImage(int id)
{
    auto& t = images();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.images.find(id);
    if (it == t.images.end() || !it->second.draw)
        return nullptr;
    if (!it->second.drawn) {
        auto drawn = std::make_shared<ImagePixels>(it->second.draw());
        // A picture whose pixels do not match its size is shown as none.
        if (drawn->width <= 0 || drawn->height <= 0 ||
            drawn->pixels.size() != static_cast<std::size_t>(drawn->width) * static_cast<std::size_t>(drawn->height))
            return nullptr;
        it->second.drawn = std::move(drawn);
    }
    return it->second.drawn.get();
}

} // namespace ui
