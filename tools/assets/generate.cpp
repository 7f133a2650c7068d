// Writes the whole data directory: every picture, every sound effect and the font.
#include "assets/generate.h"

#include <fstream>
#include <stdexcept>

#include "assets/images.h"
#include "assets/sounds.h"
#include "base/primitives.h"

namespace tolvane::assets {

namespace fs = std::filesystem;

namespace {

// Writes through a temporary file beside the target and renames it into place.
template <typename Write>
void Write_Whole(const fs::path& target, Write write) {
    // The partial file sits in the target's own directory, so the rename stays within one file
    // system. If write throws, the rename is not reached and an older target keeps its contents.
    fs::path temp = target;
    temp += ".partial";
    write(temp);
    fs::rename(temp, target);
}

void Write_Bytes(const fs::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Tested after close, which flushes the buffer, so a failed open, write or final flush ends in
    // the same exception.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

std::vector<unsigned char> Encoded_Sound(int index) {
    Sounds sound = ALL_SOUNDS.at(static_cast<std::size_t>(index));
    std::vector<float> samples = Make_Sound(sound);
    for (int attempt = 0;; ++attempt) {
        std::vector<unsigned char> bytes = Encode_Ogg(samples, 0x70100 + index);
        double peak = Peak(Decode_Ogg(bytes));
        // A decoded peak of 1.2 scales the samples by 0.75 in place, so later rounds build on
        // earlier ones. The fifth encoding is returned whatever its peak, which bounds the loop.
        if (peak <= 0.97 || attempt == 4) return bytes;
        for (float& v : samples) v = static_cast<float>(v * (0.9 / peak));
    }
}

std::vector<Generated_File> Generate_Data(const fs::path& dir, const fs::path& font) {
    fs::create_directories(dir);
    std::vector<Generated_File> written;
    // Reads the size under the final name, so it must follow Write_Whole's rename.
    auto note = [&](const std::string& name) { written.push_back({name, fs::file_size(dir / name)}); };

    // Checked before the first write, so a wrong font path leaves existing data files as they
    // were.
    if (!fs::exists(font)) throw std::runtime_error("cannot find the font " + font.string());
    Write_Whole(dir / "Vera_ttf", [&](const fs::path& temp) {
        fs::copy_file(font, temp, fs::copy_options::overwrite_existing);
    });
    note("Vera_ttf");

    for (Images image : ALL_IMAGES) {
        std::string name(Image_File(image));
        Picture pic = Make_Image(image);
        Write_Whole(dir / name, [&](const fs::path& temp) {
            // The temporary name ends in .partial, so the format is chosen from the image and not
            // from the path's extension.
            if (Is_Jpeg(image))
                Save_Jpeg(pic, temp.string(), 90);
            else
                Save_Png(pic, temp.string());
        });
        note(name);
    }
    for (std::size_t i = 0; i < ALL_SOUNDS.size(); ++i) {
        std::string name = std::string(Sound_Stem(ALL_SOUNDS[i])) + "_ogg";
        std::vector<unsigned char> bytes = Encoded_Sound(static_cast<int>(i));
        Write_Whole(dir / name, [&](const fs::path& temp) { Write_Bytes(temp, bytes); });
        note(name);
    }
    return written;
}

}  // namespace tolvane::assets
