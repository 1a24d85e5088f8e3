// Pictures from outside are decoded only within the pixel budget: their
// announced size is read first, by every loader a farm's bytes reach.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QLabel>
#include <QtEndian>

#include "halvex/core/settings.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/images/bounded_image.h"
#include "tarvelon-ui/images/image_loading.h"
#include "tests/support/qt/screenshot.h"
#include "tests/support/test_env.h"

namespace {

// Encodes a one-coloured picture in memory. Being uniform it compresses well, so even a wide one
// takes few bytes.
QByteArray png(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(200, 40, 40));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

uint32_t crc32(const QByteArray& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (char c : bytes) {
    crc ^= static_cast<uint8_t>(c);
    // 0u - (crc & 1u) has all bits set when the lowest bit is 1 and none otherwise, so the
    // polynomial is mixed in just for a 1 bit, without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Builds one PNG chunk: the length counts the data alone, while the checksum covers type and data.
// Correct checksums matter, since a decoder could otherwise refuse the picture as damaged before
// its size plays any part.
QByteArray chunk(const char* type, const QByteArray& data) {
  QByteArray body = QByteArray(type) + data;
  QByteArray out(4, 0);
  qToBigEndian<quint32>(static_cast<quint32>(data.size()), out.data());
  QByteArray crc(4, 0);
  qToBigEndian<quint32>(crc32(body), crc.data());
  return out + body + crc;
}

// A few bytes that announce a 24,000 x 24,000 picture (2.3 GB decoded).
QByteArray hugeHeader() {
  QByteArray header(13, 0);
  qToBigEndian<quint32>(24000, header.data());
  qToBigEndian<quint32>(24000, header.data() + 4);
  header[8] = 8;  // bits per channel
  header[9] = 2;  // RGB
  // The explicit lengths are needed where the bytes include a zero, as the IDAT data does; a plain
  // C string would end there.
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", QByteArray("\x78\x9c\x03\x00", 4)) +
         chunk("IEND", {});
}

class BoundedImage : public ::testing::Test {
 protected:
  // The override is process-wide; null removes it, even after a failed assertion.
  void TearDown() override { hlvSettingOverride(HLV_SETTING_UI_IMAGE_MAX_PIXELS, nullptr); }
};

TEST_F(BoundedImage, PicturesOverTheBudgetAreRefusedByEveryLoader) {
  TempDir folder;
  // 1024 pixels is exactly 32 x 32, so the first case sits on the limit and is still decoded, and
  // 1025 x 1 is the smallest excess.
  hlvSettingOverride(HLV_SETTING_UI_IMAGE_MAX_PIXELS, "1024");
  struct Case {
    const char* what;
    QByteArray bytes;
    bool decoded;
  } cases[] = {
      {"within the budget", png(32, 32), true},
      {"a pixel over it", png(1025, 1), false},
      {"a small file of a huge picture", hugeHeader(), false},
      {"no picture", QByteArray("not an image"), false},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = folder.file("picture" + std::to_string(++i) + ".png");
    ASSERT_TRUE(writeTestFile(path, c.bytes.toStdString()));
    EXPECT_EQ(!uiDecodeImageBounded(c.bytes).isNull(), c.decoded);
    EXPECT_EQ(!uiReadImageBounded(QString::fromStdString(path)).isNull(), c.decoded);
    EXPECT_EQ(!uiLoadImageFreeImage(path.c_str()).isNull(), c.decoded);
    QLabel label;
    label.resize(64, 64);
    uiSetLabelImage(&label, c.bytes.constData(), c.bytes.size());
    // The label is judged by what it shows: a refused picture leaves it without a pixmap.
    EXPECT_EQ(!label.pixmap(Qt::ReturnByValue).isNull(), c.decoded);
    saveScreenshot(&label, QString("case%1").arg(i));
  }
  // Back to the default budget, which 24,000 x 24,000 = 576,000,000 pixels must exceed as well.
  hlvSettingOverride(HLV_SETTING_UI_IMAGE_MAX_PIXELS, nullptr);
  EXPECT_TRUE(uiDecodeImageBounded(hugeHeader()).isNull()) << "the default budget refuses it too";
}

}  // namespace
