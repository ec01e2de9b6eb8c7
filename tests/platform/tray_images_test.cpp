/*
 * Checks the tray images that write_tray_images puts in a folder, in both the normal and the
 * attention state. Each image is loaded with gdk-pixbuf at the panel sizes hosts use, and the test
 * samples fixed points of the mark. colour_at scales points from the mark's 1024-unit canvas to
 * pixels. opaque turns each expected 0xRRGGBB value into channels with full alpha.
 */
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <array>
#include <cstdint>

#include "platform/tray.hpp"
#include "support/temp_folder.hpp"

using veskaro::testing::TempFolder;

using namespace veskaro::platform;

namespace {

using Rgba = std::array<int, 4>;

// The colour of the image drawn at size × size, at a point of the mark's 1024-unit canvas.
Rgba colour_at(GdkPixbuf* image, int size, int x, int y)
{
    // Integer division truncates: at size 16, x 250 gives column 3 and y 850 gives row 13.
    int const column = x * size / 1024;
    int const row = y * size / 1024;
    guchar const* pixel = gdk_pixbuf_get_pixels(image) + row * gdk_pixbuf_get_rowstride(image) + column * gdk_pixbuf_get_n_channels(image);
    // An image without an alpha channel counts as fully opaque.
    return { pixel[0], pixel[1], pixel[2], gdk_pixbuf_get_has_alpha(image) ? pixel[3] : 255 };
}

Rgba opaque(std::uint32_t rgb)
{
    // For example, 0x123456 gives {0x12, 0x34, 0x56, 255}.
    return { int(rgb >> 16), int((rgb >> 8) & 0xff), int(rgb & 0xff), 255 };
}

}

// Hosts draw the tray image at the size of their panel: at each, the mark's parts keep their colours.
TEST(TrayImages, TheMarkInBothStatesAtEverySizeAHostAsksFor)
{
    TempFolder folder;
    ASSERT_TRUE(write_tray_images(folder.path()));
    struct Point {
        char const* what;
        int x, y;
        std::uint32_t normal, attention;
    };
    // The last point is the only one whose expected colour changes with the attention state.
    Point const points[] = {
        { "the square", 250, 850, 0x121316, 0x121316 },
        { "the stroke", 628, 292, 0xE04646, 0xE04646 },
        { "the upper right", 816, 208, 0x121316, 0xFF5A4F },
    };
    for (int const size : { 16, 22, 24, 32, 48, 64, 128 }) {
        for (bool const attention : { false, true }) {
            GError* error = nullptr;
            GdkPixbuf* image = gdk_pixbuf_new_from_file_at_size(tray_image_path(folder.path(), attention).c_str(), size, size, &error);
            ASSERT_NE(image, nullptr) << (error ? error->message : "");
            EXPECT_EQ(gdk_pixbuf_get_width(image), size);
            EXPECT_EQ(gdk_pixbuf_get_height(image), size);
            // Index 3 is alpha: the top-left corner must stay fully transparent at every size.
            EXPECT_EQ(colour_at(image, size, 0, 0)[3], 0) << "a transparent corner at " << size;
            for (auto const& point : points) {
                auto const expected = opaque(attention ? point.attention : point.normal);
                auto const seen = colour_at(image, size, point.x, point.y);
                // Each channel may differ by up to 2, so small resampling differences between
                // sizes pass.
                for (std::size_t channel = 0; channel < 4; ++channel)
                    EXPECT_NEAR(seen[channel], expected[channel], 2) << point.what << " at " << size << (attention ? ", attention" : "");
            }
            g_object_unref(image);
        }
    }
}
