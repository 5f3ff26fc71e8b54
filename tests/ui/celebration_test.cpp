// The fireworks laid over the draw screen: where they draw, what they leave alone, the files
// they play from, and what happens when those are missing or broken.
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <algorithm>
#include <fstream>

#include "console/level_selection.h"
#include "movie/page.h"
#include "presentation/effects_window.h"
#include "presentation/light_layer.h"
#include "presentation/movie_host.h"
#include "widgets/image_button.h"
#include "widgets/transparent_label.h"
#include "window_fixture.h"

namespace tirabel::testing {
namespace {

namespace fs = std::filesystem;
using presentation::EffectsWindow;

// The file is truncated or created and written in binary, so the bytes land unchanged. The
// temporary stream closes at the end of the statement, so the file is complete when the call
// returns.
void write_bytes(const fs::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class CelebrationTest : public WindowFixture {
protected:
    // The number list and config are written before start(), since start() reads them. A failed
    // start stops the test here.
    void SetUp() override {
        WindowFixture::SetUp();
        write_gbk("抽奖号码库.txt", "A1\r\nB2\r\nC3\r\nD4\r\nE5\r\n");
        write_gbk("peizhi.a", "[zbt]\r\n一等奖=一等奖\r\n一等奖人数=5\r\n");
        ASSERT_TRUE(start());
    }
    fs::path folder() const { return dir.file("cache") / "tirabel"; }
    // The window's native id goes into the page and movie file names, giving each window its own
    // pair of files.
    std::uint64_t number() const { return static_cast<std::uint64_t>(window->winId()); }
    fs::path page() const { return folder() / movie::page_file_name(number()); }
    fs::path movie_file() const { return folder() / movie::movie_file_name(number()); }
    // The window as the screen shows it once its texts have been drawn before: a title's first
    // drawing differs from its later ones in a few edge pixels.
    QImage settled_screen() const {
        // This first grab only makes the texts draw once and is discarded. The second grab is the
        // one compared.
        window->grab();
        return window->grab().toImage();
    }
    // The moment of the movie's first three seconds with the most sparks.
    static double busy_moment(EffectsWindow& effects) {
        // Moments are sampled every 0.05 s over [0, 3), sixty in all. Only a strictly larger spark
        // count replaces the best, so ties keep the earlier time. With no sparks at all the result
        // is 0.
        double busiest = 0;
        std::size_t most = 0;
        for (double t = 0; t < 3; t += 0.05) {
            effects.show_moment(t);
            if (effects.sparks().size() > most) most = effects.sparks().size(), busiest = t;
        }
        return busiest;
    }
};

TEST_F(CelebrationTest, CoversTheWindowAndLetsTheMouseThrough) {
    for (int n = 1; n <= presentation::kMovieCount; ++n) {
        SCOPED_TRACE(n);
        EffectsWindow effects(*window, n);
        EXPECT_EQ(effects.geometry(), window->rect());
        EXPECT_TRUE(effects.testAttribute(Qt::WA_TransparentForMouseEvents));
        // internalWinId is zero while no native window has been created for the widget.
        EXPECT_FALSE(effects.internalWinId()) << "a native overlay cannot be seen through";
        EXPECT_TRUE(effects.playing());
        EXPECT_EQ(effects.movie_number(), n);
    }
}

TEST_F(CelebrationTest, BlackLeavesTheDrawScreenAndFireworksCoverIt) {
    const QImage bare = window->grab().toImage();
    auto* effects = new EffectsWindow(*window, 7);
    // The overlay is shown before the busy moment is chosen, so the grab below contains it.
    effects->show();
    effects->show_moment(busy_moment(*effects));
    // Pending events are run before the screen is grabbed.
    QCoreApplication::processEvents();
    const QImage shown = window->grab().toImage();
    ASSERT_EQ(shown.size(), bare.size());
    int covered = 0, through = 0;
    // Every third pixel in each direction is sampled, about a ninth of the screen. A sample counts
    // as through only if it matches the bare screen exactly.
    for (int y = 0; y < shown.height(); y += 3)
        for (int x = 0; x < shown.width(); x += 3)
            (shown.pixel(x, y) == bare.pixel(x, y) ? through : covered)++;
    EXPECT_GT(covered, 50) << "no fireworks drawn";
    // through must exceed twice covered, so the fireworks may change at most a third of the
    // samples. A movie whose black background was painted would change nearly all of them.
    EXPECT_GT(through, covered * 2) << "the movie's black was painted over the screen";
    // The corner far from every burst is the window's own red.
    EXPECT_EQ(shown.pixel(2, shown.height() - 3), bare.pixel(2, bare.height() - 3));
    effects->close();
}

// Light the fireworks add over `bare` in `shown`: summed over every channel of the pixels of
// `area`, and the number of pixels that came out darker in some channel.
struct AddedLight {
    double sum = 0;
    long darker = 0;
};

AddedLight added_light(const QImage& bare, const QImage& shown, const QRect& area) {
    AddedLight light;
    // Both images are converted to RGB32 so pixel() returns comparable values whatever their
    // stored formats.
    const QImage a = bare.convertToFormat(QImage::Format_RGB32),
                 b = shown.convertToFormat(QImage::Format_RGB32);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // Bounds are inclusive because right() and bottom() name the last pixel. Example: bare
            // (10, 10, 10) against shown (60, 5, 10) adds 50 to sum and counts one darker pixel.
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d[] = {qRed(q) - qRed(p), qGreen(q) - qGreen(p), qBlue(q) - qBlue(p)};
            if (*std::min_element(std::begin(d), std::end(d)) < 0) ++light.darker;
            for (int v : d) light.sum += std::max(0, v);
        }
    }
    return light;
}

TEST_F(CelebrationTest, FireworksAddLightAndNeverDarkenTheScreen) {
    // The settled grab is used so that first-drawing edge pixels in the titles are not counted as
    // darkened.
    const QImage bare = settled_screen();
    for (int n = 1; n <= presentation::kMovieCount; ++n) {
        SCOPED_TRACE(n);
        EffectsWindow effects(*window, n);
        effects.show();
        effects.show_moment(busy_moment(effects));
        const AddedLight light = added_light(bare, window->grab().toImage(), window->rect());
        // 255 * 1000 is the light of a thousand channels turned fully on.
        EXPECT_GT(light.sum, 255.0 * 1000) << "hardly any light";
        EXPECT_EQ(light.darker, 0) << "a dot was painted over the screen instead of lighting it";
    }
}

TEST_F(CelebrationTest, TheLightIsKeptLowBehindTheWinnersNames) {
    auto* names = c<widgets::TransparentLabel>("透明标签_中奖人");
    set_text("透明标签_中奖人", "A1 张伟\r\nB2 王芳\r\nC3 李娜");
    names->show();
    // The label's text bounds are moved into window coordinates so they can be measured in grabs
    // of the whole window.
    const QRect text = names->text_bounds().translated(names->mapTo(window.get(), QPoint(0, 0)));
    ASSERT_FALSE(text.isEmpty());
    const QImage bare = settled_screen();
    // The same movie with no names on the screen when it starts: the moment when most of its
    // light falls where the names stand.
    double moment = 0, most = 0;
    {
        // The names are hidden while the overlay is created and shown again afterwards. This
        // overlay therefore started with no names on screen. Steps of 0.1 s over [0, 2.4) then
        // find where its light falls most on the names.
        names->hide();
        EffectsWindow effects(*window, 7);
        effects.show();
        names->show();
        for (double t = 0; t < 2.4; t += 0.1) {
            effects.show_moment(t);
            const double light = added_light(bare, window->grab().toImage(), text).sum;
            if (light > most) most = light, moment = t;
        }
    }
    // Without enough light over the names in the first run, the comparison below would prove
    // nothing.
    ASSERT_GT(most, 255.0 * 2000) << "no fireworks behind the names to keep low";
    // A second overlay, created while the names are showing, must add under half that light at the
    // same moment.
    EffectsWindow effects(*window, 7);
    effects.show();
    effects.show_moment(moment);
    EXPECT_LT(added_light(bare, window->grab().toImage(), text).sum, most * 0.5);
}

// The layer the fireworks' light is added up on, alone.

bool all_dark(const QImage& image) {
    // Any nonzero pixel fails, alpha included.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != 0) return false;
    return true;
}

TEST(LightLayer, DotsAddUpTowardsWhiteAndNoFurther) {
    const presentation::Glow dot = presentation::make_glow({255, 70, 60}, movie::Spark::star, 15);
    // The glow is 15 pixels wide and stored row by row with a stride in pixels, so (7, 7) is its
    // centre.
    const QRgb middle = dot.pixels[7 * static_cast<std::size_t>(dot.stride) + 7];
    const struct {
        int times;
        float brightness;
    } cases[] = {{1, 1.0f}, {1, 0.5f}, {3, 0.5f}, {2, 0.25f}, {40, 1.0f}, {40, 0.1f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.times) + " at " + std::to_string(c.brightness));
        presentation::LightLayer layer;
        layer.resize(QSize(40, 40), 15);
        for (int i = 0; i < c.times; ++i) layer.add(dot, 20, 20, c.brightness);
        // The layer's image extends past the area by its margin, so area point (20, 20) sits at
        // (20 + margin, 20 + margin).
        const QRgb got = layer.image().pixel(20 + layer.margin(), 20 + layer.margin());
        // Brightness becomes an 8.8 fixed-point factor, rounded: 0.5 gives 128, 0.25 gives 64 and
        // 0.1 gives 26.
        const int factor = static_cast<int>(c.brightness * 256 + 0.5f);
        // Each add contributes channel * factor >> 8, and the sum is capped at 255. Red 255 at 0.5
        // adds 127 per add, so three adds cap at 255. Forty adds at 0.1 give 40 * 25 = 1000, which
        // also caps.
        const auto expected = [&](int channel) { return std::min(255, c.times * (channel * factor >> 8)); };
        EXPECT_EQ(qRed(got), expected(qRed(middle)));
        EXPECT_EQ(qGreen(got), expected(qGreen(middle)));
        EXPECT_EQ(qBlue(got), expected(qBlue(middle)));
        EXPECT_EQ(qAlpha(got), expected(qAlpha(middle)));
    }
    // A star burns white-hot in its middle, fading to its colour.
    EXPECT_EQ(qRed(middle), 255);
    // Green and blue must exceed twice the colour's own 70 and 60, so the middle is paler than the
    // colour.
    EXPECT_GT(qGreen(middle), 2 * 70);
    EXPECT_GT(qBlue(middle), 2 * 60);
}

TEST(LightLayer, DotsOffTheLayerAreLeftOutAndClearingTakesAwayEveryDot) {
    const presentation::Glow dot = presentation::make_glow({90, 160, 255}, movie::Spark::ember, 15);
    // At (50, 30) the glow starts 7 pixels up and to the left, at (43, 23). Cases at the corners
    // keep only the part inside the area.
    const QSize area(100, 60);
    const struct {
        QPoint at;
        QRect lit;  // what the area shows of it
    } cases[] = {
        {{50, 30}, {43, 23, 16, 15}},  // whole (rows padded to four pixels)
        {{0, 0}, {0, 0, 9, 8}},        // a quarter
        {{99, 59}, {92, 52, 8, 8}},    // a quarter
        {{-10, 30}, {}},               // off the area, in the layer's room
        {{-300, 30}, {}},              // off the layer
        {{50, 100000}, {}},
        {{-2147483000, -2147483000}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x()) + ", " + std::to_string(c.at.y()));
        presentation::LightLayer layer;
        layer.resize(area, 15);
        layer.add(dot, c.at.x(), c.at.y(), 1.0f);
        EXPECT_EQ(layer.lit(), c.lit);
        // A dot is added at the centre before each clear, so clearing is tested with light
        // actually present.
        layer.add(dot, 50, 30, 0.7f);
        layer.clear();
        EXPECT_TRUE(layer.lit().isEmpty());
        EXPECT_TRUE(all_dark(layer.image())) << "light left after clearing";
    }
}

TEST_F(CelebrationTest, FilesInAPrivateFolderReplacedByTheNextCelebration) {
    { EffectsWindow first(*window, 4); }
    struct stat st {};
    ASSERT_EQ(::stat(folder().c_str(), &st), 0);
    // Only the owner may read, write or enter the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(dir.read(fs::relative(movie_file(), dir.path()).string()),
              presentation::movie_bytes(4).toStdString());
    EXPECT_EQ(dir.read(fs::relative(page(), dir.path()).string()),
              movie::build_movie_page(number(), window->width(), window->height(), 0));
    struct stat before {};
    ASSERT_EQ(::stat(movie_file().c_str(), &before), 0);

    { EffectsWindow second(*window, 6); }
    EXPECT_EQ(dir.read(fs::relative(movie_file(), dir.path()).string()),
              presentation::movie_bytes(6).toStdString());
    struct stat after {};
    ASSERT_EQ(::stat(movie_file().c_str(), &after), 0);
    // A changed inode means the second overlay put a new file in place rather than rewriting the
    // old one.
    EXPECT_NE(after.st_ino, before.st_ino) << "written in place, not through a new file";
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder())) ++files;
    EXPECT_EQ(files, 2) << "one pair per window, and no temporary file left";
}

TEST_F(CelebrationTest, SoundOfTheMoviePlaysWithItAndEndsWithTheWindow) {
    {
        EffectsWindow with_sound(*window, 5);
        // rfind with position 0 is a prefix test: the last audio event must start with "clip:".
        EXPECT_EQ(tp.audio.events().back().rfind("clip:", 0), 0u);
        with_sound.show_moment(1.7);  // the next round of the movie (60 frames at 36 fps)
        // The same clip event appears twice, once at the start and once when the movie comes round
        // again.
        EXPECT_EQ(tp.audio.count(tp.audio.events().back()), 2);
    }
    // Destroying the overlay must end its sound.
    EXPECT_EQ(tp.audio.events().back(), "stop clip");
    tp.audio.clear();
    { EffectsWindow silent(*window, 2); }
    EXPECT_TRUE(tp.audio.events().empty());
}

TEST_F(CelebrationTest, MissingOrBrokenFilesShowNothing) {
    const struct {
        const char* what;
        void (*spoil)(const fs::path& page, const fs::path& movie);
    } cases[] = {
        {"page missing", [](const fs::path& p, const fs::path&) { fs::remove(p); }},
        {"page of garbage", [](const fs::path& p, const fs::path&) { write_bytes(p, "no page at all"); }},
        {"movie missing", [](const fs::path&, const fs::path& m) { fs::remove(m); }},
        {"movie cut short",
         [](const fs::path&, const fs::path& m) { fs::resize_file(m, fs::file_size(m) / 2); }},
        {"movie of garbage",
         [](const fs::path&, const fs::path& m) { write_bytes(m, std::string(5000, 'x')); }},
    };
    // Each case starts a playing overlay, spoils one of its two files, then replays the page. The
    // overlay must stop, show no sparks, and still go through a repaint with nothing loaded.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EffectsWindow effects(*window, 7);
        ASSERT_TRUE(effects.playing());
        c.spoil(page(), movie_file());
        effects.play_page(page());
        EXPECT_FALSE(effects.playing());
        effects.show_moment(1.0);
        EXPECT_TRUE(effects.sparks().empty());
        effects.repaint();
    }
}

TEST_F(CelebrationTest, NoFolderOfOursMeansNoFilesAndAnEmptyWindow) {
    const struct {
        const char* what;
        void (*place)(const fs::path& cache);
    } cases[] = {
        {"a file where the folder should be",
         [](const fs::path& cache) {
             fs::create_directories(cache);
             write_bytes(cache / "tirabel", "in the way");
         }},
        {"a link placed there",
         [](const fs::path& cache) {
             fs::create_directories(cache / "elsewhere");
             fs::create_symlink(cache / "elsewhere", cache / "tirabel");
         }},
        {"a file where the cache should be", [](const fs::path& cache) { write_bytes(cache, "in the way"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path cache = dir.file("cache");
        // Each case starts with no cache folder, then puts something in the way of the folder the
        // overlay would use.
        fs::remove_all(cache);
        c.place(cache);
        EXPECT_FALSE(presentation::movie_folder().has_value());
        EffectsWindow effects(*window, 3);
        EXPECT_FALSE(effects.playing());
        // Only the link case makes this directory. Any file inside it would have come through the
        // link.
        if (fs::is_directory(cache / "elsewhere")) {
            EXPECT_TRUE(fs::is_empty(cache / "elsewhere")) << "written through the link";
        }
    }
}

TEST_F(CelebrationTest, WithEffectsDisabledNothingOpensAndNothingIsWritten) {
    // The effects check box is ticked and the first level chosen before Start is clicked.
    c<QCheckBox>("选择框_禁用特效")->setChecked(true);
    c<QComboBox>("组合框1")->setCurrentIndex(0);
    console::select_level(*window);
    // On the first processEvents call the clock hook clicks Stop, so exactly one winner is drawn.
    // The next number becomes 2, yet no overlay opens and no cache folder appears.
    tp.clock.on_process_events([this](int call) {
        if (call == 0) c<widgets::ImageButton>("超级按钮_停止")->click();
    });
    c<widgets::ImageButton>("超级按钮_开始")->click();
    EXPECT_EQ(window->draw_state().next_winner_number, 2);
    EXPECT_FALSE(window->celebration_open());
    EXPECT_FALSE(fs::exists(dir.file("cache")));
}

}  // namespace
}  // namespace tirabel::testing
