// Finding and loading the data files: missing files, files that do not decode, the
// preferred system files, and the silent state.
#include "canvas/resource.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "screen/canvas/media_support.h"

namespace tolvane {
namespace {

using testing_media::Make_Data_Dir;
using testing_media::Mixer;
using testing_media::Temp_Dir;
using testing_media::Write_File;

// Loads a made-up data directory through Resource objects and then removes or spoils single files
// to see which error, or which fallback, follows. The data directory is a global setting while the
// preferred font and icon belong to one Resource, so each test sets both before it calls Load. A
// missing or broken picture ends loading with an exception that names the file, whereas a sound
// that does not decode merely turns sound off. The mixer runs on the dummy driver, so no audio
// device is needed.
class Resource_Test : public ::testing::Test {
  protected:
    Resource_Test() : mixer("dummy") { Make_Data_Dir(dir.path()); }

    // A loader that prefers no system-wide files unless a test says so.
    Resource Fresh() {
        // The preferred paths point into the test's own directory, where nothing has these names,
        // so a font or icon installed on the machine cannot change the result.
        Resource r;
        r.Set_Preferred_Files(dir.path() / "absent-font.ttf", dir.path() / "absent-icon.xpm");
        Set_DATA_DIR(dir.path());
        return r;
    }

    Temp_Dir dir;
    Mixer mixer;
};

// The made-up pictures are 6 by 4. Alpha is expected from the file name: names ending in "_png"
// have it and the others do not.
TEST_F(Resource_Test, LoadsEveryPictureAndSound) {
    Resource r = Fresh();
    r.Load();
    for (Images image : ALL_IMAGES) {
        const SurfaceType& picture = r.Load_Image(image);
        EXPECT_EQ(picture.width(), 6) << Image_File(image);
        EXPECT_EQ(picture.height(), 4) << Image_File(image);
        bool has_alpha = picture.sdl()->format->Amask != 0;
        EXPECT_EQ(has_alpha, Image_File(image).ends_with("_png")) << Image_File(image);
    }
    for (Sounds sound : ALL_SOUNDS) EXPECT_NE(r.Load_Sound(sound), nullptr) << Sound_Stem(sound);
    EXPECT_FALSE(r.Has_No_Sound());
    EXPECT_EQ(r.Font_File(), dir.path() / "Vera_ttf");
    ASSERT_EQ(TTF_Init(), 0);
    {
        // The inner block closes the font before TTF_Quit; closing it afterwards would use a
        // library that has been shut down.
        FontPtr font = r.Load_Font(12);
        EXPECT_NE(font, nullptr);
    }
    TTF_Quit();
}

// Each case takes one file out of a complete directory. With sound off a missing sound is no error
// but a missing picture still is, and a preferred font or icon makes the copy in the data
// directory unnecessary.
TEST_F(Resource_Test, MissingFilesEndTheRunWithTheirFullPath) {
    struct Case {
        const char* name;
        std::string removed;                 // file taken out of the data directory
        bool no_sound;                       // No_Sound before loading
        bool preferred_font;                 // a system-wide font exists
        bool preferred_icon;                 // a system-wide icon exists
        std::optional<std::string> missing;  // the file the error names, or none for success
    };
    const Case cases[] = {
        {"a missing sound with sound on", "click_ogg", false, false, false, "click_ogg"},
        {"the last sound", "stormwarn_ogg", false, false, false, "stormwarn_ogg"},
        {"a missing sound with sound off", "click_ogg", true, false, false, std::nullopt},
        {"a missing picture", "back_jpg", false, false, false, "back_jpg"},
        {"a missing picture with sound off", "well_png", true, false, false, "well_png"},
        {"the font", "Vera_ttf", false, false, false, "Vera_ttf"},
        {"the font when the system has one", "Vera_ttf", false, true, false, std::nullopt},
        {"the icon", "32_png", false, false, false, "32_png"},
        {"the icon when the system has one", "32_png", false, false, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so that the file removed in one is back in the next.
        Temp_Dir other;
        Make_Data_Dir(other.path());
        std::filesystem::remove(other.path() / c.removed);
        const auto system_font = dir.path() / "system-font.ttf";
        const auto system_icon = dir.path() / "system-icon.png";
        // Both system files lie in the fixture's directory, outside the data directory under test.
        // They are written again for each case, hence the permission to overwrite.
        std::filesystem::copy_file(testing_media::Test_Font_File(), system_font,
                                   std::filesystem::copy_options::overwrite_existing);
        // 32 by 32, so that its width tells it apart from the 6 by 4 icon of the data directory.
        IMG_SavePNG(SurfaceType::Create(32, 32).sdl(), system_icon.c_str());

        Resource r;
        r.Set_Preferred_Files(c.preferred_font ? system_font : other.path() / "none.ttf",
                              c.preferred_icon ? system_icon : other.path() / "none.xpm");
        Set_DATA_DIR(other.path());
        if (c.no_sound) r.No_Sound();
        if (c.missing) {
            try {
                r.Load();
                // Records the failure without leaving the loop, so the remaining cases still run.
                ADD_FAILURE() << "no error for a missing " << *c.missing;
            } catch (const MissingFileError& e) {
                const auto full = other.path() / *c.missing;
                EXPECT_EQ(std::string(e.what()), "Unable to find Tolvane data file: " + full.string());
                EXPECT_EQ(e.path(), full);
                // The message must be of use whatever directory the program was started from.
                EXPECT_TRUE(e.path().is_absolute());
            }
        } else {
            EXPECT_NO_THROW(r.Load());
            if (c.preferred_font) {
                EXPECT_EQ(r.Font_File(), system_font);
            }
            if (c.preferred_icon) {
                EXPECT_EQ(r.Image_File_Path(Images::i32), system_icon);
                EXPECT_EQ(r.Load_Image(Images::i32).width(), 32);
            }
            if (c.no_sound) {
                EXPECT_TRUE(r.Has_No_Sound());
                EXPECT_EQ(r.Load_Sound(Sounds::bamboo), nullptr);
            }
        }
    }
}

// The directory holds no sounds at all, and each sound then comes back as a null pointer, which
// callers must expect.
TEST_F(Resource_Test, WithSoundOffNoSoundFileIsNeeded) {
    Temp_Dir silent;
    Make_Data_Dir(silent.path(), false);
    Resource r;
    r.Set_Preferred_Files(silent.path() / "none.ttf", silent.path() / "none.xpm");
    Set_DATA_DIR(silent.path());
    r.No_Sound();
    EXPECT_NO_THROW(r.Load());
    for (Sounds sound : ALL_SOUNDS) EXPECT_EQ(r.Load_Sound(sound), nullptr);
}

// A broken sound is reported on stderr in two lines and then sound is off for good in this
// Resource, while loading as a whole succeeds.
TEST_F(Resource_Test, ASoundThatDoesNotDecodeDisablesSoundAndTheGameGoesOn) {
    Write_File(dir.path() / "ack5_ogg", "this is not a sound");  // Sounds::destroy
    // Loading stops at the broken sound, so later sounds are not even looked for.
    std::filesystem::remove(dir.path() / "click_ogg");
    Resource r = Fresh();
    ::testing::internal::CaptureStderr();
    // The message is printed during Load, so the capture has to be started before it.
    EXPECT_NO_THROW(r.Load());
    const std::string err = ::testing::internal::GetCapturedStderr();

    const std::string first = "Error loading sound effect Sounds.destroy: sound is disabled.\n";
    // Stops here on a mismatch, since the rest of the text is cut off at the length of this line.
    ASSERT_EQ(err.substr(0, first.size()), first) << err;
    const std::string second = err.substr(first.size());
    // rfind with position 0 tests whether the text starts with the words; what follows them comes
    // from the library and is not compared.
    EXPECT_EQ(second.rfind("More information: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    EXPECT_EQ(second.back(), '\n');

    EXPECT_TRUE(r.Has_No_Sound());
    // Sounds that loaded before the failure are not heard either.
    EXPECT_EQ(r.Load_Sound(Sounds::bamboo), nullptr);
    EXPECT_EQ(r.Load_Sound(Sounds::destroy), nullptr);
    // Pictures are unaffected by the loss of sound.
    EXPECT_EQ(r.Load_Image(Images::well).width(), 6);
}

// Unlike a broken sound, a broken picture stops loading. One file of each picture format is tried,
// and the message must hold the full path, since the file is present and would otherwise be hard
// to find.
TEST_F(Resource_Test, APictureThatDoesNotDecodeEndsTheRunNamingTheFile) {
    for (const char* file : {"node_png", "header_jpg"}) {
        Temp_Dir broken;
        Make_Data_Dir(broken.path());
        Write_File(broken.path() / file, "not a picture at all");
        Resource r;
        r.Set_Preferred_Files(broken.path() / "none.ttf", broken.path() / "none.xpm");
        Set_DATA_DIR(broken.path());
        try {
            r.Load();
            ADD_FAILURE() << "no error for " << file;
        } catch (const DataFileError& e) {
            EXPECT_NE(std::string(e.what()).find((broken.path() / file).string()), std::string::npos)
                << e.what();
        }
    }
}

// Needs the sox program on the path. It writes a real tone, which then takes the place of the
// made-up click sound.
TEST_F(Resource_Test, RealOggVorbisFilesDecode) {
    const auto ogg = dir.path() / "tone.ogg";
    const std::string command = "sox -q -n -r 44100 -c 2 '" + ogg.string() + "' synth 0.2 sine 440 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "sox could not write an Ogg Vorbis file";
    // sox picks the format from the ending .ogg, so the file gets its final name, which has no
    // such ending, only afterwards. The rename replaces the file already there.
    std::filesystem::rename(ogg, dir.path() / "click_ogg");
    Resource r = Fresh();
    r.Load();
    Mix_Chunk* chunk = r.Load_Sound(Sounds::click);
    ASSERT_NE(chunk, nullptr);
    // 0.2 s of 16-bit stereo at 44100 Hz, give or take the codec's padding.
    EXPECT_NEAR(static_cast<double>(chunk->alen), 0.2 * 44100 * 4, 4000);
}

// A relative directory is made absolute at the time it is set, so a later change of the working
// directory does not move it. The old value is put back for tests that share the process.
TEST(Resource_Paths, PathJoinsTheDataDirectory) {
    const auto saved = DATA_DIR();
    Set_DATA_DIR("/some/where");
    EXPECT_EQ(Path("click_ogg"), std::filesystem::path("/some/where/click_ogg"));
    Set_DATA_DIR("relative");
    EXPECT_EQ(DATA_DIR(), std::filesystem::current_path() / "relative");
    Set_DATA_DIR(saved);
}

// The link in /proc gives the real place of the program whatever the working directory is. If the
// last part of the path is not "data", the default is already gone and the test is skipped instead
// of failing.
TEST(Resource_Paths, TheDefaultDataDirectoryIsBesideTheProgram) {
    // Before any change the data directory is "data" beside the running program; ctest runs
    // each test in a process of its own.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    const auto& dir = DATA_DIR();
    if (dir.filename() == "data") {
        EXPECT_EQ(dir, exe.parent_path() / "data");
    } else {
        GTEST_SKIP() << "another test in this process changed the data directory first";
    }
}

}  // namespace
}  // namespace tolvane
