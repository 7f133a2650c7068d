// Checks of the data directory that the build makes: every file the game loads, under its name
// and in its format, loadable by the libraries the game uses, and made the same way every time.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "assets/generate.h"
#include "assets/images.h"
#include "assets/sounds.h"
#include "base/primitives.h"

namespace tolvane::assets {
namespace {

namespace fs = std::filesystem;

// Holds the built data directory against what the asset functions name and make. The listing is
// compared with Expected_Names, pictures and sounds are checked for their opening bytes and for
// the size of a fresh Make_Image or Make_Sound, and SDL's libraries open the pictures, sounds and
// font. The last two tests run Generate_Data in a scratch directory, once to compare its bytes
// with the build's copy and once with a missing font. The data must therefore be built before
// these tests run, and they only read it.
const fs::path DATA = fs::path(TOLVANE_BINARY_DIR) / "data";
const fs::path DEJAVU = fs::path(TOLVANE_DEJAVU_DIR) / "DejaVuSans.ttf";

// A file that cannot be opened gives an empty vector and no error; Starts_With then answers false,
// as the file is shorter than the bytes it looks for.
std::vector<unsigned char> Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The size is compared first because std::equal would otherwise read past the end of a short file.
bool Starts_With(const std::vector<unsigned char>& bytes, std::initializer_list<unsigned char> magic) {
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

// Sounds get "_ogg" added to their stem, while picture names are taken as they are. The size of
// this set also serves as the expected number of generated files, so two assets sharing a name
// would make that count differ.
std::set<std::string> Expected_Names() {
    std::set<std::string> names{"Vera_ttf"};
    for (Images i : ALL_IMAGES) names.insert(std::string(Image_File(i)));
    for (Sounds s : ALL_SOUNDS) names.insert(std::string(Sound_Stem(s)) + "_ogg");
    return names;
}

const std::set<Images> DRAWN_OVER_OTHERS = {
    Images::i32,      Images::bolt,        Images::bricks,  Images::bricks2, Images::city1,
    Images::destroy,  Images::fastforward, Images::letters, Images::maker,   Images::maker_u,
    Images::menuicon, Images::node,        Images::node_u,  Images::upgrade, Images::well};

struct Sdl_Surface_Deleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

TEST(Data_Directory, HoldsExactlyTheFilesTheGameLoads) {
    std::set<std::string> found;
    // The iterator does not go into subdirectories, so "locale" counts as one name and its
    // contents are not looked at.
    for (const auto& entry : fs::directory_iterator(DATA)) found.insert(entry.path().filename().string());
    // Beside the generated files, the folder of the compiled catalogues of the player's language.
    std::set<std::string> expected = Expected_Names();
    expected.insert("locale");
    EXPECT_EQ(found, expected);
}

TEST(Data_Directory, PicturesAreInTheirFormatsAndLoadWithSdlImage) {
    for (Images i : ALL_IMAGES) {
        std::string name(Image_File(i));
        SCOPED_TRACE(name);
        std::vector<unsigned char> bytes = Read(DATA / name);
        if (Is_Jpeg(i))
            EXPECT_TRUE(Starts_With(bytes, {0xFF, 0xD8, 0xFF}));
        else
            EXPECT_TRUE(Starts_With(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
        // The unique_ptr frees the surface even when the assertion below leaves the test early.
        std::unique_ptr<SDL_Surface, Sdl_Surface_Deleter> loaded(IMG_Load((DATA / name).string().c_str()));
        ASSERT_NE(loaded, nullptr) << IMG_GetError();
        Picture made = Make_Image(i);
        EXPECT_EQ(loaded->w, made.Width());
        EXPECT_EQ(loaded->h, made.Height());
        // The game blends sprites, icons, the bolt and the lettering by their alpha channel.
        if (DRAWN_OVER_OTHERS.count(i) != 0) {
            // A nonzero mask shows that the loaded format has an alpha channel, not that some
            // pixel is transparent.
            EXPECT_NE(loaded->format->Amask, 0u);
        }
    }
}

TEST(Data_Directory, SoundsAreOggVorbisThatSdlMixerPlays) {
    // The hint has to come before the audio subsystem starts, since the driver is chosen then; the
    // dummy driver needs no sound device.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 2048), 0) << Mix_GetError();
    for (std::size_t k = 0; k < ALL_SOUNDS.size(); ++k) {
        std::string name = std::string(Sound_Stem(ALL_SOUNDS[k])) + "_ogg";
        SCOPED_TRACE(name);
        std::vector<unsigned char> bytes = Read(DATA / name);
        EXPECT_TRUE(Starts_With(bytes, {'O', 'g', 'g', 'S'}));
        // Samples are counted with Decode_Ogg because SDL_mixer converts its chunk to the format
        // opened above, which can change the length.
        EXPECT_EQ(Decode_Ogg(bytes).size(), Make_Sound(ALL_SOUNDS[k]).size());
        Mix_Chunk* chunk = Mix_LoadWAV((DATA / name).string().c_str());
        // This check does not end the test, so the remaining sounds are still tried and the audio
        // is closed below.
        EXPECT_NE(chunk, nullptr) << Mix_GetError();
        if (chunk) Mix_FreeChunk(chunk);
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

TEST(Data_Directory, TheFontIsDejaVuSans) {
    EXPECT_EQ(Read(DATA / "Vera_ttf"), Read(DEJAVU));
    ASSERT_EQ(TTF_Init(), 0);
    TTF_Font* font = TTF_OpenFont((DATA / "Vera_ttf").string().c_str(), 18);
    EXPECT_NE(font, nullptr) << TTF_GetError();
    if (font) TTF_CloseFont(font);
    TTF_Quit();
}

class Scratch_Directory : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("tolvane-assets-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run may have left. The directory is not created again, so
        // Generate_Data has to make it.
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(Scratch_Directory, MakingTheDataAgainGivesTheSameBytes) {
    auto files = Generate_Data(dir, DEJAVU);
    EXPECT_EQ(files.size(), Expected_Names().size());
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.bytes, fs::file_size(dir / f.name));
        // Comparing inside EXPECT_TRUE makes a failure print the short message instead of file
        // contents.
        EXPECT_TRUE(Read(dir / f.name) == Read(DATA / f.name)) << "differs from the build's copy";
    }
}

TEST_F(Scratch_Directory, AMissingFontIsReportedAndLeavesNoPartialFile) {
    // The font path lies in the directory SetUp has just removed, so it cannot exist.
    EXPECT_THROW(Generate_Data(dir, dir / "no-such-font.ttf"), std::runtime_error);
    if (fs::exists(dir)) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            // Finished names such as "Vera_ttf" use an underscore, so their extension is empty; a
            // dotted ending marks a leftover. Files completed before the failure may stay.
            EXPECT_EQ(entry.path().extension(), "") << entry.path();
        }
    }
}

}  // namespace
}  // namespace tolvane::assets
