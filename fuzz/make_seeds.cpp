#include <AddressBook.h>
#include <ScanConfigStore.h>
#include <colour_match.h>
#include <devsim/device.h>
#include <devsim_scanner/scanner.h>
#include <jpeg_transfer.h>
#include <platform/test_folder.h>
#include <profile_writer.h>
#include <scan_session.h>
#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <vector>
namespace fs = std::filesystem;
static void put(const std::string& path, const std::vector<uint8_t>& b) {
  std::ofstream(path, std::ios::binary).write((const char*)b.data(), b.size());
}
// A book as the wizard saves it, each contact knowing its groups.
static void putBook(const std::string& path, CZKAAddressBookDB& book) {
  platform::testing::TempFolder tf;
  book.RebuildMemberships();
  AddressBookFile(tf.win("book.dat")).Save(book);
  fs::copy_file(tf / "book.dat", path, fs::copy_options::overwrite_existing);
}
int main(int, char** argv) {
  std::string dir = argv[1];
  // JPEG pages
  for (int colour = 0; colour < 2; ++colour) {
    auto px = devsim::scanner::Scanner::PatternPage(350, 200, colour, false);
    auto jpg = devsim::scanner::Scanner::EncodeJpeg(px, 350, 200, colour, 40);
    size_t hs = colour ? 20 : 16;
    std::vector<uint8_t> s{uint8_t((colour ? 2 : 0) | (hs == 16 ? 1 : 0)), 0};  // the page: 350 x 200
    size_t half = jpg.size() / 2;
    auto h1 = pellam::MakeChunkHeader(hs, half, false, 0);
    s.insert(s.end(), h1.begin(), h1.end());
    s.insert(s.end(), jpg.begin(), jpg.begin() + half);
    auto h2 = pellam::MakeChunkHeader(hs, jpg.size() - half, true, 0);
    s.insert(s.end(), h2.begin(), h2.end());
    s.insert(s.end(), jpg.begin() + half, jpg.end());
    put(dir + "/pellam_jpeg_page/" + (colour ? "colour-two-chunks" : "grey-two-chunks"), s);
    // A small JPEG picture file as well.
    auto small = devsim::scanner::Scanner::PatternPage(24, 16, colour, true);
    put(dir + "/image_files/" + (colour ? "colour.jpg" : "grey.jpg"),
        devsim::scanner::Scanner::EncodeJpeg(small, 24, 16, colour, 75));
  }
  // The table that turns the scanner's R, G, B into the bitmap's B, G, R.
  put(dir + "/pellam_colour_table/swap-table", pellam::BuildLutFile([](int r, int g, int b) {
        return std::array<uint8_t, 3>{uint8_t(b), uint8_t(g), uint8_t(r)};
      }));
  tincal::test::LutSpec s8;
  s8.gridPoints = 9;
  put(dir + "/tincal_link/rgb-lut8", tincal::test::rgbToCmykLink(s8));
  tincal::test::LutSpec s16;
  s16.lut8 = false;
  s16.gridPoints = 5;
  s16.inEntries = 16;
  s16.outEntries = 16;
  put(dir + "/tincal_link/rgb-lut16", tincal::test::rgbToCmykLink(s16));
  tincal::test::LutSpec c8;
  c8.inputs = 4;
  c8.gridPoints = 5;
  put(dir + "/tincal_link/cmyk-lut8", tincal::test::rgbToCmykLink(c8));
  // Saved configurations: user entries on both lists, and the Letter presets.
  {
    platform::testing::TempFolder tf;
    CScanConfigStore store;
    store.LoadDefaults(true);
    tagSettingStructEx e{};
    store.Select(1, &e, kSourceGlass);
    std::memcpy(e.settings.ConfigName, u"Mine", 10);
    store.Add(kSourceGlass, nullptr, e);
    store.Select(0, &e, kSourceAdf);
    store.Add(kSourceAdf, nullptr, e);
    store.Save(tf.win("p.ini"));
    fs::copy_file(tf / "p.ini", dir + "/quorra_scan_configs/two-user-entries", fs::copy_options::overwrite_existing);
    CScanConfigStore d;
    d.LoadDefaults(false);
    d.Save(tf.win("d.ini"));
    fs::copy_file(tf / "d.ini", dir + "/quorra_scan_configs/letter-defaults", fs::copy_options::overwrite_existing);
  }
  // The scanner's status reply, ready and busy.
  for (int busy = 0; busy < 2; ++busy) {
    devsim::scanner::Scanner scanner;
    devsim::scanner::ScanFaults faults;
    faults.busy = busy;
    scanner.SetFaults(faults);
    const auto request = pellam::StatusRequest(pellam::BuiltInProjects()[0], 1);
    if (auto reply = scanner.AnswerDatagram(request))
      put(dir + "/pellam_status_reply/" + (busy ? "busy" : "ready"), *reply);
  }
  // An address book of three contacts and a group of two of them.
  {
    CZKAAddressBookDB book;
    for (const wchar_t* name : {L"Anna", L"Bram", L"Cato"}) {
      tagAddressRecord contact;
      SetFieldText(contact.name, name);
      SetFieldText(contact.fax, L"+31 20 555 0100");
      book.AddRecord(contact);
    }
    tagAddressRecord group;
    group.type = kGroup;
    SetFieldText(group.name, L"Office");
    group.members = {0, 2};
    book.AddRecord(group);
    putBook(dir + "/fennix_address_book/three-and-a-group", book);
  }
  // Books at the reader's bounds: 1,000 entries (999 contacts with every text
  // full, and a group of all of them), and the same header claiming 1,001.
  {
    CZKAAddressBookDB book;
    tagAddressRecord group;
    group.type = kGroup;
    SetFieldText(group.name, std::wstring(33, L'G'));
    for (uint16_t i = 0; i < 999; ++i) {
      tagAddressRecord contact;
      for (auto field : {std::span<char16_t>(contact.name), std::span<char16_t>(contact.company),
                         std::span<char16_t>(contact.department), std::span<char16_t>(contact.nameReading),
                         std::span<char16_t>(contact.companyReading)})
        SetFieldText(field, std::wstring(field.size() - 1, wchar_t(L'a' + i % 26)));
      SetFieldText(contact.fax, std::wstring(41, L'9'));
      SetFieldText(contact.telephone, std::wstring(41, L'8'));
      book.AddRecord(contact);
      group.members.push_back(i);
    }
    book.AddRecord(group);
    putBook(dir + "/fennix_address_book/a-thousand-entries", book);
    std::vector<uint8_t> over = {0, 0, 0, 0, 0xE9, 0x03, 0, 0};  // N = 1,001 and nothing after it
    over[0] = 4;
    put(dir + "/fennix_address_book/one-entry-too-many", over);
  }
  // Cover-sheet logos: the picture the sheet stretches (617 x 130, one bit
  // per pixel), one as wide as a bitmap may be, one a pixel wider, one whose
  // last row is missing, and a small 24-bit one stored top down.
  {
    auto bmp = [](int width, int height, int bits, size_t dropBytes) {
      const int colours = bits <= 8 ? 1 << bits : 0;
      const size_t stride = (size_t(width) * bits + 31) / 32 * 4;
      const size_t rows = size_t(height < 0 ? -height : height);
      const uint32_t offBits = 14 + 40 + 4 * colours;
      std::vector<uint8_t> b = {'B', 'M'};
      auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
      };
      auto u16 = [&](uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
      };
      u32(uint32_t(offBits + stride * rows));
      u32(0);
      u32(offBits);
      u32(40);
      u32(uint32_t(width));
      u32(uint32_t(height));
      u16(1);
      u16(uint16_t(bits));
      for (int i = 0; i < 6; ++i) u32(0);
      for (int c = 0; c < colours; ++c) u32(c ? 0xFFFFFF : 0);
      for (size_t y = 0; y < rows; ++y)
        for (size_t x = 0; x < stride; ++x) b.push_back(uint8_t((x + y) % 3 ? 0xFF : 0x0F));
      b.resize(b.size() - dropBytes);
      return b;
    };
    put(dir + "/fennix_cover_picture/logo-617x130", bmp(617, 130, 1, 0));
    put(dir + "/fennix_cover_picture/widest", bmp(0x8000, 2, 1, 0));
    put(dir + "/fennix_cover_picture/a-pixel-too-wide", bmp(0x8001, 2, 1, 0));
    put(dir + "/fennix_cover_picture/last-row-missing", bmp(617, 130, 1, 80));
    put(dir + "/fennix_cover_picture/top-down-24", bmp(16, -8, 24, 0));
  }
  // The blocks the window reads: a printer printing, a multifunction device
  // out of paper in tray 1.
  const int slots[] = {127, 1, 2, 4, 6, 36, 37, 38, 44, 45, 73, 74, 76, 86};
  for (int m = 0; m < 2; ++m) {
    devsim::Profile p;
    p.modelIndex = m ? 7 : 1;
    p.wifi = m;
    devsim::Device dev(p);
    if (m) dev.setCondition(devsim::Condition::PaperOutTray1);
    dev.print({});
    std::vector<uint8_t> rec;
    auto add = [&](int n) {
      auto b = dev.block(n);
      rec.insert(rec.end(), b.begin(), b.end());
    };
    for (int n : slots) add(n);
    for (int n = 16; n <= 35; ++n) add(n);
    for (int n = 46; n <= 65; ++n) add(n);
    put(dir + "/tavrin_device_blocks/" + (m ? "mfp-paper-out" : "printer-printing"), rec);
  }
}
