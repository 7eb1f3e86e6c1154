/*
 * Tests the Blowfish component TBlowFish and its key schedule TBlowfishSchedule. It covers
 * published ECB vectors, key length limits, reuse of a computed schedule, a cross-check against
 * the openssl command, the ECB, CBC and CFB modes, string input and file input. Most checks go
 * through Process, which sets the byte-array inputs and runs one Encrypt or Decrypt. It then keeps
 * as many output bytes as the cipher reports in InputLength and checks that nothing past them was
 * written. ZeroPadded builds the plaintext a decryption should give back, since ECB and CBC round
 * their output up to whole 8-byte groups.
 */
#include "support/blowfish.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "support/file_stream.h"

namespace zindora {
namespace {

using TBytes = std::vector<std::uint8_t>;

// Fill byte for output buffers: a byte that still holds it after a call was not written.
constexpr std::uint8_t kUntouched = 0xA5;
const std::string kKey = "correct horse battery";

// Reads two hex digits per byte, and a trailing odd digit is dropped.
TBytes FromHex(std::string_view Hex) {
  TBytes Result;
  for (std::size_t Index = 0; Index + 1 < Hex.size(); Index += 2)
    Result.push_back(static_cast<std::uint8_t>(std::stoi(std::string(Hex.substr(Index, 2)), nullptr, 16)));
  return Result;
}

std::string ToHex(const TBytes& Bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string Result;
  for (const auto Byte : Bytes) {
    Result += kDigits[Byte >> 4];
    Result += kDigits[Byte & 0xF];
  }
  return Result;
}

std::string AsString(const TBytes& Bytes) { return {Bytes.begin(), Bytes.end()}; }

TBytes RandomBytes(std::mt19937& Random, std::size_t Count) {
  std::uniform_int_distribution<int> Byte(0, 255);
  TBytes Result(Count);
  for (auto& Value : Result) Value = static_cast<std::uint8_t>(Byte(Random));
  return Result;
}

TBytes ReadWholeFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

enum class TDirection { Encrypt, Decrypt };

// One byte-array call over Input. The output buffer has room to spare, and
// every byte past the reported InputLength must stay untouched.
TBytes Process(TBlowFish& Cipher, TDirection Direction, const TBytes& Input, bool KeepState = false) {
  // The buffer is two cipher groups longer than the input. Output padded past the input length, as
  // 13 bytes becoming 16, still lands inside it, and the spare bytes show any overrun.
  TBytes Output(Input.size() + 2 * TCrypto::CipherBlockSize, kUntouched);
  Cipher.SetInputType(TSourceType::SourceByteArray);
  Cipher.SetInputBuffer(Input.data());
  Cipher.SetOutputBuffer(Output.data());
  // The length is cut to 16 bits here, so every input passed through Process stays at or below
  // 65535 bytes.
  Cipher.SetInputLength(static_cast<std::uint16_t>(Input.size()));
  if (Direction == TDirection::Encrypt)
    Cipher.Encrypt(KeepState);
  else
    Cipher.Decrypt(KeepState);
  // After the call InputLength holds the number of bytes written, which can exceed the number
  // read.
  const auto Written = Output.begin() + Cipher.InputLength();
  EXPECT_TRUE(std::all_of(Written, Output.end(), [](std::uint8_t Byte) { return Byte == kUntouched; }))
      << "wrote past InputLength " << Cipher.InputLength();
  return {Output.begin(), Written};
}

// Feeds Input in pieces: the first restarts the cipher, the others continue.
TBytes ProcessInPieces(TBlowFish& Cipher, TDirection Direction, const TBytes& Input, std::size_t PieceLength) {
  TBytes Result;
  // The Offset == 0 test makes empty input still run one call. KeepState is false only for the
  // first piece, so each run starts fresh whatever the cipher did before.
  for (std::size_t Offset = 0; Offset == 0 || Offset < Input.size(); Offset += PieceLength) {
    const auto End = Input.begin() + static_cast<std::ptrdiff_t>(std::min(Input.size(), Offset + PieceLength));
    const TBytes Piece =
        Process(Cipher, Direction, {Input.begin() + static_cast<std::ptrdiff_t>(Offset), End}, Offset != 0);
    Result.insert(Result.end(), Piece.begin(), Piece.end());
  }
  return Result;
}

std::string ModeName(TCipherMode Mode) {
  switch (Mode) {
    case TCipherMode::ECBMode:
      return "Ecb";
    case TCipherMode::CBCMode:
      return "Cbc";
    case TCipherMode::CFBMode:
      return "Cfb";
  }
  return "?";
}

TBytes ZeroPadded(TBytes Data, TCipherMode Mode) {
  // CFB keeps the length. ECB and CBC round up to a multiple of 8, so 13 bytes become 16 with
  // three zero bytes.
  if (Mode != TCipherMode::CFBMode) Data.resize((Data.size() + 7) / 8 * 8, 0);
  return Data;
}

void Configure(TBlowFish& Cipher, const std::string& Key, TCipherMode Mode, const std::string& IVector = "01234567") {
  Cipher.SetKey(Key);
  Cipher.SetCipherMode(Mode);
  Cipher.SetIVector(IVector);
}

// ---------------------------------------------------------------------------
// The cipher itself

TEST(BlowfishTables, UnkeyedTablesAreTheHexadecimalDigitsOfPi) {
  const auto& Tables = TBlowfishSchedule::Unkeyed();
  EXPECT_EQ(Tables.PArray[0], 0x243F6A88u);
  EXPECT_EQ(Tables.PArray[1], 0x85A308D3u);
  EXPECT_EQ(Tables.PArray[17], 0x8979FB1Bu);
  EXPECT_EQ(Tables.SBoxes[0][0], 0xD1310BA6u);
  EXPECT_EQ(Tables.SBoxes[3][255], 0x3AC372E6u);
}

struct TVector {
  const char* Key;
  const char* Plain;
  const char* Cipher;
};

// Eric Young's published ECB vectors (all with 8-byte keys).
constexpr TVector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

class BlowfishEcbVector : public ::testing::TestWithParam<TVector> {};

TEST_P(BlowfishEcbVector, EncryptsAndDecryptsThroughComponentAndSchedule) {
  const auto& Vector = GetParam();
  const std::string Key = AsString(FromHex(Vector.Key));
  TBlowFish Cipher;
  Cipher.SetKey(Key);
  // Both calls run with KeepState false, so the decryption restarts from the key rather than
  // continuing from the encryption.
  EXPECT_EQ(ToHex(Process(Cipher, TDirection::Encrypt, FromHex(Vector.Plain))), Vector.Cipher);
  EXPECT_EQ(ToHex(Process(Cipher, TDirection::Decrypt, FromHex(Vector.Cipher))), Vector.Plain);

  TBytes Block = FromHex(Vector.Plain);
  // FromKey plus EncryptEcb must give the same block as the component, without any input or output
  // settings.
  TBlowfishSchedule::FromKey(Key).EncryptEcb(Block.data(), Block.size());
  EXPECT_EQ(ToHex(Block), Vector.Cipher);
}

INSTANTIATE_TEST_SUITE_P(PublishedSet, BlowfishEcbVector, ::testing::ValuesIn(kEcbVectors));

// The published variable-length-key set: plaintext FEDCBA9876543210 under the
// first n bytes of one key. Keys shorter than 8 bytes run unkeyed here, so
// their published ciphertexts must not come out.
TEST(BlowfishKeyLength, VariableLengthKeysMatchThePublishedSet) {
  const TBytes FullKey = FromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
  const char* const kCiphers[] = {"F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
                                  "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
                                  "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
                                  "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
                                  "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
                                  "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080"};
  // The ciphertext for a key of Length bytes sits at index Length - 1.
  for (std::size_t Length = 1; Length <= FullKey.size(); ++Length) {
    SCOPED_TRACE(Length);
    TBlowFish Cipher;
    Cipher.SetKey(AsString({FullKey.begin(), FullKey.begin() + static_cast<std::ptrdiff_t>(Length)}));
    const std::string Result = ToHex(Process(Cipher, TDirection::Encrypt, FromHex("FEDCBA9876543210")));
    if (Length < TBlowfishSchedule::MinKeyLength)
      EXPECT_NE(Result, kCiphers[Length - 1]);
    else
      EXPECT_EQ(Result, kCiphers[Length - 1]);
  }
}

TEST(BlowfishKeyLength, KeysOutside8To65CharactersRunWithTheUnkeyedTables) {
  const TBytes Plain = FromHex("0123456789ABCDEF");
  TBlowFish Unkeyed;
  const TBytes UnkeyedCipher = Process(Unkeyed, TDirection::Encrypt, Plain);

  const struct {
    std::size_t Length;
    bool IsKeyed;
  } kCases[] = {{1, false}, {7, false}, {8, true}, {56, true}, {57, true}, {65, true}, {66, false}, {200, false}};
  for (const auto& Case : kCases) {
    SCOPED_TRACE(Case.Length);
    TBlowFish Cipher;
    Cipher.SetKey(std::string(Case.Length, 'k'));
    EXPECT_EQ(Process(Cipher, TDirection::Encrypt, Plain) != UnkeyedCipher, Case.IsKeyed);
    EXPECT_EQ(Cipher.Schedule() != TBlowfishSchedule::Unkeyed(), Case.IsKeyed);
  }
}

TEST(BlowfishSchedule, ReusedScheduleGivesTheBytesOfTheRestartPath) {
  std::mt19937 Random(7);
  const std::string Key = AsString(RandomBytes(Random, 23));
  const TBytes Plain = RandomBytes(Random, 3 * 64);

  // As the archive enciphers a block: 8 bytes at a time in place, the first
  // group restarting the key schedule and the rest continuing.
  TBlowFish Restarting;
  Restarting.SetKey(Key);
  TBytes ByRestart = Plain;
  for (std::size_t Offset = 0; Offset < ByRestart.size(); Offset += 8) {
    Restarting.SetInputType(TSourceType::SourceByteArray);
    Restarting.SetInputBuffer(ByRestart.data() + Offset);
    Restarting.SetOutputBuffer(ByRestart.data() + Offset);
    Restarting.SetInputLength(8);
    // Offset % 64 != 0 restarts the schedule at offsets 0, 64 and 128, once per 64-byte block. The
    // seven groups after each restart continue with it.
    Restarting.Encrypt(Offset % 64 != 0);
  }

  const auto Schedule = TBlowfishSchedule::FromKey(Key);
  // After a restart the instance holds exactly what FromKey computes, which is what lets a
  // schedule computed once stand in for the restart.
  EXPECT_EQ(Restarting.Schedule(), Schedule);

  TBlowFish Installed;
  Installed.SetSchedule(Schedule);
  // Installed never gets a key. KeepState true makes it run with the installed schedule instead of
  // rebuilding one.
  EXPECT_EQ(Process(Installed, TDirection::Encrypt, Plain, true), ByRestart);

  TBytes ByInstance = Plain;
  Installed.EncryptEcb(ByInstance.data(), ByInstance.size());
  EXPECT_EQ(ByInstance, ByRestart);

  TBytes BySchedule = Plain;
  Schedule.EncryptEcb(BySchedule.data(), BySchedule.size());
  EXPECT_EQ(BySchedule, ByRestart);
  Schedule.DecryptEcb(BySchedule.data(), BySchedule.size());
  EXPECT_EQ(BySchedule, Plain);
}

TEST(BlowfishSchedule, EcbOverManyGroupsEqualsOneGroupAtATime) {
  // Whole calls work on several groups side by side; every count of groups
  // and every partial tail must give what single groups give.
  std::mt19937 Random(11);
  const auto Schedule = TBlowfishSchedule::FromKey(AsString(RandomBytes(Random, 30)));
  const TBytes Plain = RandomBytes(Random, 8 * 40 + 7);
  // Lengths 0 to 327 cover 0 to 40 whole groups with every tail of 0 to 7 bytes. The
  // group-by-group copy never touches the tail, so equality also shows that the whole call leaves
  // the tail alone.
  for (std::size_t Length = 0; Length <= Plain.size(); ++Length) {
    const TBytes Input(Plain.begin(), Plain.begin() + static_cast<std::ptrdiff_t>(Length));
    TBytes GroupByGroup = Input;
    for (std::size_t Offset = 0; Offset + 8 <= Length; Offset += 8)
      Schedule.EncryptEcb(GroupByGroup.data() + Offset, 8);
    TBytes Whole = Input;
    Schedule.EncryptEcb(Whole.data(), Whole.size());
    ASSERT_EQ(Whole, GroupByGroup) << "length " << Length;
    Schedule.DecryptEcb(Whole.data(), Whole.size());
    ASSERT_EQ(Whole, Input) << "length " << Length;
  }
}

TEST(BlowfishSchedule, EcbLeavesATrailingPartialGroupUntouched) {
  const auto Schedule = TBlowfishSchedule::FromKey(kKey);
  TBytes Data(13, 0x11);
  Schedule.EncryptEcb(Data.data(), Data.size());
  // 13 bytes are one group and a 5-byte tail, and only the group changes.
  EXPECT_NE(TBytes(Data.begin(), Data.begin() + 8), TBytes(8, 0x11));
  EXPECT_EQ(TBytes(Data.begin() + 8, Data.end()), TBytes(5, 0x11));
}

// ---------------------------------------------------------------------------
// Cross-check against OpenSSL's Blowfish in all three modes. The command
// zero-pads every key to 16 bytes, so only 16-byte keys and 8-byte keys given
// twice (the schedule takes key bytes cyclically) mean the same to both.

class OpenSslCrossCheck : public ::testing::Test {
 protected:
  // Ciphertext from `openssl enc`, or nothing when the command fails.
  std::optional<TBytes> OpenSsl(const std::string& Cipher, const TBytes& Key, const TBytes& IVector,
                                const TBytes& Plain) const {
    const std::string InPath = Folder / "plain";
    const std::string OutPath = Folder / "cipher";
    std::ofstream(InPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(Plain.data()), static_cast<std::streamsize>(Plain.size()));
    // The key and IV go in as hex. Stderr is discarded, and any nonzero exit status yields no
    // result.
    std::string Command = "openssl enc -e -" + Cipher + " -provider legacy -provider default -nopad -K " + ToHex(Key) +
                          " -in '" + InPath + "' -out '" + OutPath + "' 2>/dev/null";
    // The -iv option is left off when no IV is given, as for ECB.
    if (!IVector.empty()) Command += " -iv " + ToHex(IVector);
    if (std::system(Command.c_str()) != 0) return std::nullopt;
    return ReadWholeFile(OutPath);
  }

  testing::TTempFolder Folder;
};

TEST_F(OpenSslCrossCheck, RandomKeysAndDataMatchInEveryMode) {
  // The probe uses a zero key and one zero group. If the command fails here, the test is skipped
  // instead of failed.
  if (!OpenSsl("bf-ecb", TBytes(16, 0), {}, TBytes(8, 0)))
    GTEST_SKIP() << "openssl enc with the legacy Blowfish provider is not available";

  const struct {
    TCipherMode Mode;
    const char* OpenSslCipher;
    std::size_t Lengths[3];
  } kModes[] = {{TCipherMode::ECBMode, "bf-ecb", {8, 136, 4096}},
                {TCipherMode::CBCMode, "bf-cbc", {8, 136, 4096}},
                {TCipherMode::CFBMode, "bf-cfb", {1, 13, 4093}}};
  std::mt19937 Random(2024);
  for (const auto& Mode : kModes) {
    for (const std::size_t KeyLength : {8, 16}) {
      for (const std::size_t Length : Mode.Lengths) {
        SCOPED_TRACE(std::string(Mode.OpenSslCipher) + " key " + std::to_string(KeyLength) + " data " +
                     std::to_string(Length));
        const TBytes Key = RandomBytes(Random, KeyLength);
        const TBytes IVector = RandomBytes(Random, 8);
        const TBytes Plain = RandomBytes(Random, Length);
        TBytes OpenSslKey = Key;
        // An 8-byte key is given to openssl twice, as 16 bytes.
        if (KeyLength == 8) OpenSslKey.insert(OpenSslKey.end(), Key.begin(), Key.end());

        TBlowFish Cipher;
        Configure(Cipher, AsString(Key), Mode.Mode, AsString(IVector));
        const auto Expected =
            OpenSsl(Mode.OpenSslCipher, OpenSslKey, Mode.Mode == TCipherMode::ECBMode ? TBytes{} : IVector, Plain);
        ASSERT_TRUE(Expected.has_value());
        EXPECT_EQ(Process(Cipher, TDirection::Encrypt, Plain), *Expected);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Modes over byte arrays

TEST(CipherModes, ThirteenBytesGrowToSixteenInEcbAndCbcButNotInCfb) {
  const struct {
    TCipherMode Mode;
    std::uint16_t Written;
  } kCases[] = {{TCipherMode::ECBMode, 16}, {TCipherMode::CBCMode, 16}, {TCipherMode::CFBMode, 13}};
  const TBytes Plain(13, 'x');
  for (const auto& Case : kCases) {
    SCOPED_TRACE(ModeName(Case.Mode));
    TBlowFish Cipher;
    Configure(Cipher, kKey, Case.Mode);
    const TBytes Encrypted = Process(Cipher, TDirection::Encrypt, Plain);
    EXPECT_EQ(Cipher.InputLength(), Case.Written);
    ASSERT_EQ(Encrypted.size(), Case.Written);
    EXPECT_EQ(Process(Cipher, TDirection::Decrypt, Encrypted), ZeroPadded(Plain, Case.Mode));
  }
}

TEST(CipherModes, ZeroInputLengthWritesNothingInAnyMode) {
  for (const auto Mode : {TCipherMode::ECBMode, TCipherMode::CBCMode, TCipherMode::CFBMode}) {
    for (const auto Direction : {TDirection::Encrypt, TDirection::Decrypt}) {
      TBlowFish Cipher;
      Configure(Cipher, kKey, Mode);
      EXPECT_TRUE(Process(Cipher, Direction, {}).empty());
      // With no input, InputLength stays 0 in both directions.
      EXPECT_EQ(Cipher.InputLength(), 0);
    }
  }
}

class ChainingMode : public ::testing::TestWithParam<TCipherMode> {};

TEST_P(ChainingMode, GeneratedIVectorIsEightPrintableCharactersThatDecrypt) {
  std::mt19937 Random(11);
  const TBytes Plain = RandomBytes(Random, 29);
  TBlowFish Encrypter;
  // An empty IVector makes the encrypter choose one. IVector() returns that choice so the
  // decrypter can be set up with it.
  Configure(Encrypter, kKey, GetParam(), "");
  const TBytes Encrypted = Process(Encrypter, TDirection::Encrypt, Plain);

  const std::string IVector = Encrypter.IVector();
  ASSERT_EQ(IVector.size(), 8u);
  for (const char Character : IVector) {
    EXPECT_GE(Character, '!');
    EXPECT_LE(Character, '}');
  }
  TBlowFish Decrypter;
  Configure(Decrypter, kKey, GetParam(), IVector);
  EXPECT_EQ(Process(Decrypter, TDirection::Decrypt, Encrypted), ZeroPadded(Plain, GetParam()));

  TBlowFish WrongIVector;
  // The wrong IV is all '!' unless the generated one is all '!', in which case it is all '}'. This
  // guarantees it differs from the real one.
  Configure(WrongIVector, kKey, GetParam(), IVector == "!!!!!!!!" ? "}}}}}}}}" : "!!!!!!!!");
  EXPECT_NE(Process(WrongIVector, TDirection::Decrypt, Encrypted), ZeroPadded(Plain, GetParam()));
}

TEST_P(ChainingMode, ShortIVectorIsFilledWithZeroBytes) {
  const TBytes Plain(24, 'p');
  TBlowFish Short;
  Configure(Short, kKey, GetParam(), "abc");
  TBlowFish Filled;
  // Passing the length 8 keeps the embedded zero bytes, which the C-string constructor would stop
  // at.
  Configure(Filled, kKey, GetParam(), std::string("abc\0\0\0\0\0", 8));
  EXPECT_EQ(Process(Short, TDirection::Encrypt, Plain), Process(Filled, TDirection::Encrypt, Plain));
  // IVector() returns the string as set, without the zero fill.
  EXPECT_EQ(Short.IVector(), "abc");
}

TEST_P(ChainingMode, ContinuingInPiecesEqualsOneCall) {
  std::mt19937 Random(5);
  const TBytes Plain = RandomBytes(Random, 29);
  TBlowFish Cipher;
  Configure(Cipher, kKey, GetParam());
  // Cipher is reused, but ProcessInPieces restarts on its first piece, so state left by this call
  // does not carry over.
  const TBytes Whole = Process(Cipher, TDirection::Encrypt, Plain);
  for (const std::size_t FirstPiece : {8, 16, 24}) {
    SCOPED_TRACE(FirstPiece);
    // Pieces are whole groups, so only the last one pads. With 24, the 29 bytes go as 24 then 5,
    // and in CBC the 5 are padded to 8, giving the same 32 bytes as one call.
    EXPECT_EQ(ProcessInPieces(Cipher, TDirection::Encrypt, Plain, FirstPiece), Whole);
    EXPECT_EQ(ProcessInPieces(Cipher, TDirection::Decrypt, Whole, FirstPiece), ZeroPadded(Plain, GetParam()));
  }
}

INSTANTIATE_TEST_SUITE_P(CbcAndCfb, ChainingMode, ::testing::Values(TCipherMode::CBCMode, TCipherMode::CFBMode),
                         [](const auto& Info) { return ModeName(Info.param); });

// ---------------------------------------------------------------------------
// String input and the data buffer's limit

TEST(CipherInput, StringInputEnciphersItsCharactersAndCannotBeDeciphered) {
  const std::string Text = "The quick brown";
  TBlowFish Cipher;
  Configure(Cipher, kKey, TCipherMode::ECBMode);
  TBytes Output(24, kUntouched);
  Cipher.SetInputType(TSourceType::SourceString);
  Cipher.SetInputString(Text);
  Cipher.SetOutputBuffer(Output.data());
  Cipher.Encrypt(false);
  // No InputLength was set beforehand. After Encrypt it reports 16 for the 15 characters padded to
  // two groups.
  EXPECT_EQ(Cipher.InputLength(), 16);
  TBlowFish Reference;
  Configure(Reference, kKey, TCipherMode::ECBMode);
  EXPECT_EQ(TBytes(Output.begin(), Output.begin() + 16),
            Process(Reference, TDirection::Encrypt, {Text.begin(), Text.end()}));
  EXPECT_EQ(TBytes(Output.begin() + 16, Output.end()), TBytes(8, kUntouched));

  std::fill(Output.begin(), Output.end(), kUntouched);
  Cipher.Decrypt(false);
  // Decrypt with string input writes nothing at all.
  EXPECT_EQ(Output, TBytes(24, kUntouched));
}

TEST(CipherInput, InputBeyondTheDataBufferIsRefused) {
  TBlowFish Cipher;
  Configure(Cipher, kKey, TCipherMode::ECBMode);
  const TBytes Largest(TCrypto::DataBufferSize, 1);
  // Exactly DataBufferSize bytes are accepted and all come back.
  EXPECT_EQ(Process(Cipher, TDirection::Encrypt, Largest).size(), TCrypto::DataBufferSize);

  const TBytes Input(TCrypto::DataBufferSize + 1, 1);
  TBytes Output(Input.size() + 8, kUntouched);
  // The input type is still SourceByteArray from the Process call above. One byte over the limit
  // throws std::length_error before any output byte is written.
  Cipher.SetInputBuffer(Input.data());
  Cipher.SetOutputBuffer(Output.data());
  Cipher.SetInputLength(static_cast<std::uint16_t>(Input.size()));
  EXPECT_THROW(Cipher.Encrypt(false), std::length_error);
  EXPECT_EQ(Output, TBytes(Output.size(), kUntouched));

  Cipher.SetInputType(TSourceType::SourceString);
  // String input is refused the same way. Its length is never cut to 16 bits, since no InputLength
  // is set.
  Cipher.SetInputString(std::string(70000, 's'));
  EXPECT_THROW(Cipher.Encrypt(false), std::length_error);
  EXPECT_EQ(Output, TBytes(Output.size(), kUntouched));
}

// ---------------------------------------------------------------------------
// File input

struct TFileCase {
  TCipherMode Mode;
  std::size_t Length;
};

class CipherFile : public ::testing::TestWithParam<TFileCase> {
 protected:
  void Run(TBlowFish& Cipher, TDirection Direction, const std::string& From, const std::string& To) {
    Cipher.SetInputType(TSourceType::SourceFile);
    Cipher.SetInputFilePath(From);
    Cipher.SetOutputFilePath(To);
    if (Direction == TDirection::Encrypt)
      Cipher.Encrypt(false);
    else
      Cipher.Decrypt(false);
  }

  testing::TTempFolder Folder;
};

TEST_P(CipherFile, RoundTripsWithZeroPaddingAndMatchesByteArrayPieces) {
  const auto [Mode, Length] = GetParam();
  std::mt19937 Random(static_cast<std::uint32_t>(Length));
  const TBytes Plain = RandomBytes(Random, Length);
  const std::string PlainPath = Folder.WriteFile("plain", AsString(Plain));
  // A longer file already there must be truncated.
  const std::string CipherPath = Folder.WriteFile("cipher", std::string(3 * TCrypto::DataBufferSize, 'j'));

  TBlowFish Cipher;
  Configure(Cipher, kKey, Mode);
  Run(Cipher, TDirection::Encrypt, PlainPath, CipherPath);
  const TBytes Encrypted = ReadWholeFile(CipherPath);
  TBlowFish Reference;
  Configure(Reference, kKey, Mode);
  // File encryption must equal byte-array pieces of DataBufferSize that continue state after the
  // first piece. This means the cipher chains across buffer-sized reads and only the final piece
  // is padded.
  EXPECT_EQ(Encrypted, ProcessInPieces(Reference, TDirection::Encrypt, Plain, TCrypto::DataBufferSize));
  EXPECT_EQ(Encrypted.size(), ZeroPadded(Plain, Mode).size());

  const std::string RestoredPath = Folder / "restored";
  // The same Cipher decrypts, and its restart with KeepState false drops the state left by the
  // encryption. An empty plaintext file gives an empty cipher file and an empty restored file.
  Run(Cipher, TDirection::Decrypt, CipherPath, RestoredPath);
  EXPECT_EQ(ReadWholeFile(RestoredPath), ZeroPadded(Plain, Mode));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CipherFile,
    ::testing::Values(TFileCase{TCipherMode::ECBMode, 0}, TFileCase{TCipherMode::ECBMode, 13},
                      TFileCase{TCipherMode::ECBMode, 4096}, TFileCase{TCipherMode::ECBMode, 3 * 4096 + 13},
                      TFileCase{TCipherMode::CBCMode, 4096}, TFileCase{TCipherMode::CBCMode, 4096 + 13},
                      TFileCase{TCipherMode::CFBMode, 4096}, TFileCase{TCipherMode::CFBMode, 2 * 4096 + 13}),
    [](const auto& Info) { return ModeName(Info.param.Mode) + std::to_string(Info.param.Length) + "Bytes"; });

// EStreamError is expected here, and no output file may be created.
TEST(CipherFileErrors, MissingInputRaisesAndCreatesNoOutput) {
  testing::TTempFolder Folder;
  TBlowFish Cipher;
  Configure(Cipher, kKey, TCipherMode::ECBMode);
  Cipher.SetInputFilePath(Folder / "missing");
  Cipher.SetOutputFilePath(Folder / "out");
  EXPECT_THROW(Cipher.Encrypt(false), EStreamError);
  EXPECT_FALSE(std::filesystem::exists(Folder / "out"));
}

TEST(CipherFileErrors, UnwritableOutputRaises) {
  testing::TTempFolder Folder;
  TBlowFish Cipher;
  Configure(Cipher, kKey, TCipherMode::ECBMode);
  Cipher.SetInputFilePath(Folder.WriteFile("plain", "some text"));
  // The output path's folder does not exist, so the output cannot be opened.
  Cipher.SetOutputFilePath(Folder / "no such folder/out");
  EXPECT_THROW(Cipher.Encrypt(false), EStreamError);
}

}  // namespace
}  // namespace zindora
