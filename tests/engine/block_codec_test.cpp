/*
 * Tests of block encoding. They cover how WriteBlock stores a block as a zlib stream, or raw when
 * compression would not shrink it or is switched off, how ReadBlock checks and restores it, and
 * how encryption pads payloads. The BlockCodec fixture opens a fresh archive, starts an adding
 * operation through TArchiverProbe and marks the current entry as a file. Its helpers write one
 * block at the archive's end, read a record's stored length word, decode a record back, or flip
 * one stored bit. RandomBytes gives repeatable incompressible data from a seeded generator, and
 * TextBytes gives repeated, highly compressible text.
 */
#include "engine/block_codec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>

#include "archiver_probe.h"
#include "engine_test_support.h"
#include "support/stream_io.h"

namespace zindora {
namespace {

using testing::TArchiverProbe;
using testing::TTempFolder;

std::vector<std::uint8_t> RandomBytes(std::size_t Count, std::uint32_t Seed) {
  std::mt19937 Random(Seed);
  std::vector<std::uint8_t> Bytes(Count);
  // Each byte keeps the low 8 bits of one generator output, so a given seed always yields the same
  // bytes.
  for (auto& Byte : Bytes) Byte = static_cast<std::uint8_t>(Random());
  return Bytes;
}

std::vector<std::uint8_t> TextBytes(std::size_t Count) {
  const std::string Line = "The box keeps every file in blocks of its own. ";
  std::vector<std::uint8_t> Bytes;
  while (Bytes.size() < Count) Bytes.insert(Bytes.end(), Line.begin(), Line.end());
  Bytes.resize(Count);
  return Bytes;
}

// An open archive inside an operation, positioned at its end, with one
// current entry whose blocks the tests write and read back.
class BlockCodec : public ::testing::Test {
 protected:
  // Block size must be set before Open, because the header and the work buffers take it from
  // there.
  void OpenArchive(std::int32_t BlockSize = kDefaultBlockSize) {
    Archive.SetLanguage(lgEnglish);
    Archive.SetBlockSize(BlockSize);
    Archive.SetFileName(Folder / "box.diz");
    Archive.Open();
    Archive.SetOperation(opAdding);
    // The opAdding operation is started because WriteBlock and ReadBlock run inside an operation.
    Archive.StartOperation();
    Archive.CurrentEntry().Flags = TFileEntryFlags{efFile};
  }
  void TearDown() override {
    // Only a busy archive is finished. A test that failed before StartOperation still tears down
    // without a second error.
    if (Archive.IsBusy()) Archive.FinishOperation();
  }

  // Writes Data as one block at the archive's end; returns its position.
  std::int64_t Write(const std::vector<std::uint8_t>& Data) {
    // Writing starts at the current end, so successive writes append records one after another.
    const std::int64_t Position = Archive.Stream().Seek(0, TSeekOrigin::End);
    (void)Archive.WriteBlock(Data.data(), static_cast<std::int32_t>(Data.size()));
    return Position;
  }
  std::int32_t StoredLength(std::int64_t Position) {
    Archive.Stream().SetPosition(Position);
    // The first int32 of a record is its stored length. In these tests a negative value marks a
    // raw block of that many bytes.
    return ReadInt32(Archive.Stream());
  }
  std::vector<std::uint8_t> Read(std::int64_t Position) {
    Archive.Stream().SetPosition(Position);
    // The buffer is sized to one full block, then shrunk to the byte count ReadBlock returns.
    std::vector<std::uint8_t> Plain(static_cast<std::size_t>(Archive.Header().BlockSize));
    Plain.resize(static_cast<std::size_t>(Archive.ReadBlock(Plain.data())));
    return Plain;
  }
  void FlipBit(std::int64_t Position) {
    Archive.Stream().SetPosition(Position);
    std::uint8_t Byte = ReadByte(Archive.Stream());
    Archive.Stream().SetPosition(Position);
    // XOR with 0x10 changes exactly one bit of the byte in place.
    WriteByte(Archive.Stream(), static_cast<std::uint8_t>(Byte ^ 0x10));
  }

  TTempFolder Folder;
  TArchiverProbe Archive;
  // Any question the archiver asks gets the scripted cancel answer instead of opening a real
  // dialog.
  testing::TScriptedDialogs Dialogs;
};

TEST_F(BlockCodec, CompressibleBlocksAreStoredAsZlibStreams) {
  OpenArchive();
  const auto Text = TextBytes(65536);
  const std::int64_t Position = Write(Text);
  const std::int32_t Length = StoredLength(Position);
  ASSERT_GT(Length, 0);
  // 64 KiB of repeated text must shrink below 4096 bytes.
  EXPECT_LT(Length, 4096);
  EXPECT_EQ(Read(Position), Text);

  // zlib's own inflater reads the payload: the streams are standard.
  Archive.Stream().SetPosition(Position + kBlockRecordHeadSize);
  std::vector<std::uint8_t> Payload(static_cast<std::size_t>(Length));
  Archive.Stream().ReadBuffer(Payload.data(), Payload.size());
  std::vector<std::uint8_t> Inflated(Text.size());
  uLongf InflatedSize = Inflated.size();
  ASSERT_EQ(uncompress(Inflated.data(), &InflatedSize, Payload.data(), Payload.size()), Z_OK);
  EXPECT_EQ(Inflated, Text);
}

TEST_F(BlockCodec, BlocksThatDoNotShrinkAreStoredRaw) {
  OpenArchive();
  const auto Noise = RandomBytes(65536, 1);
  const std::int64_t Position = Write(Noise);
  // Noise does not shrink, so it is stored raw: -65536.
  EXPECT_EQ(StoredLength(Position), -65536);
  EXPECT_EQ(Read(Position), Noise);

  // With clNone the stored deflate stream is larger than the 5000 input bytes, so the raw form is
  // kept: -5000.
  Archive.SetCompressionLevel(clNone);  // stored deflate is a few bytes longer
  const auto Text = TextBytes(5000);
  EXPECT_EQ(StoredLength(Write(Text)), -5000);
}

TEST_F(BlockCodec, ArchivesWithoutCompressionKeepRawBytes) {
  // oCompress is excluded before OpenArchive, so the archive is created with compression off.
  Archive.SetOptions(Archive.Options().Exclude(oCompress));
  OpenArchive();
  int Calls = 0;
  Archive.OnCompressBlock = [&](TArchiverRoot&, void* Dest, std::int32_t& DestSize, const void* Src,
                                std::int32_t SrcSize, int) {
    ++Calls;  // still offered every block
    std::memcpy(Dest, Src, 1);
    DestSize = 1;
    (void)SrcSize;
    return true;
  };
  const auto Text = TextBytes(3000);
  const std::int64_t Position = Write(Text);
  EXPECT_EQ(Calls, 1);
  // Although the event reported a 1-byte result, the block is stored raw because compression is
  // off.
  EXPECT_EQ(StoredLength(Position), -3000);
  EXPECT_EQ(Read(Position), Text);
}

TEST_F(BlockCodec, SmallestBlocksThatCannotBeCompressedAreStoredRaw) {
  OpenArchive(1024);
  // A 1024-byte block reports a 1034-byte buffer.
  EXPECT_EQ(Archive.GetBufferSize(), 1034);
  const auto Noise = RandomBytes(1024, 2);
  const std::int64_t Position = Write(Noise);  // its zlib stream needs 1035 bytes
  // The 1035-byte zlib stream is longer than the 1034-byte buffer, and the block is expected raw.
  EXPECT_EQ(StoredLength(Position), -1024);
  EXPECT_EQ(Read(Position), Noise);
}

TEST_F(BlockCodec, ACompressorThatFailsStopsTheFile) {
  OpenArchive();
  Archive.OnCompressBlock = [](TArchiverRoot&, void*, std::int32_t&, const void*, std::int32_t, int) { return false; };
  const auto Text = TextBytes(100);
  // A false return from the event raises EArchiverCompress rather than falling back to raw
  // storage.
  EXPECT_THROW((void)Archive.WriteBlock(Text.data(), 100), EArchiverCompress);
}

TEST_F(BlockCodec, EncryptedPayloadsArePaddedAndCarryThePadByte) {
  OpenArchive();
  Archive.SetCryptKey("0123456789");
  // The output is the plain size rounded up to 8, plus one trailing byte that holds the pad count.
  // For example, 10 becomes 16 + 1 = 17 with pad 6, and 8 becomes 8 + 1 = 9 with pad 0.
  const struct { std::int32_t Plain, Encrypted, Pad; } Rows[] = {{10, 17, 6}, {16, 17, 0}, {1, 9, 7}, {8, 9, 0}};
  for (const auto& Row : Rows) {
    std::vector<std::uint8_t>& Buffer = Archive.WorkBuffer();
    std::int32_t Size = Row.Plain;
    Archive.CryptBlock(Buffer.data(), Buffer.data(), Size, Row.Plain);
    EXPECT_EQ(Size, Row.Encrypted) << Row.Plain;
    EXPECT_EQ(Buffer[static_cast<std::size_t>(Size - 1)], Row.Pad) << Row.Plain;
    // Decrypting reads the trailing pad byte and restores the original plain size.
    Archive.DecryptBlock(Buffer.data(), Buffer.data(), Size, Size);
    EXPECT_EQ(Size, Row.Plain);
  }
}

TEST_F(BlockCodec, EncryptedBlocksRoundTripAndWrongKeysAreBadKeys) {
  OpenArchive();
  Archive.CurrentEntry().Flags.Include(efEncrypted);
  Archive.SetCryptKey("correct horse");
  const auto Text = TextBytes(20000);
  const auto Noise = RandomBytes(20000, 3);
  const std::int64_t TextAt = Write(Text);
  const std::int64_t NoiseAt = Write(Noise);
  EXPECT_EQ(Read(TextAt), Text);
  EXPECT_EQ(Read(NoiseAt), Noise);
  // 20000 is a multiple of 8, so the only addition is the pad byte. The raw encrypted record
  // stores -(20000 + 1).
  EXPECT_EQ(StoredLength(NoiseAt), -(20000 + 1));

  Archive.SetCryptKey("wrong horse!!");
  // A wrong key is reported as a bad key, not as a bad checksum.
  EXPECT_THROW((void)Read(TextAt), EArchiverBadKey);
}

TEST_F(BlockCodec, AFlippedBitIsABadChecksumOrABadKey) {
  OpenArchive();
  const auto Text = TextBytes(10000);
  const auto Noise = RandomBytes(10000, 4);
  const std::int64_t TextAt = Write(Text);
  const std::int64_t NoiseAt = Write(Noise);
  // Flips a byte inside the raw noise payload. The record head takes kBlockRecordHeadSize bytes.
  FlipBit(NoiseAt + kBlockRecordHeadSize + 500);
  EXPECT_THROW((void)Read(NoiseAt), EArchiverBadCRC);
  // Bytes 4 to 7 of the record head hold the checksum. Damaging it fails the check as well.
  FlipBit(TextAt + 4);  // the stored checksum itself
  EXPECT_THROW((void)Read(TextAt), EArchiverBadCRC);

  Archive.CurrentEntry().Flags.Include(efEncrypted);
  Archive.SetCryptKey("0123456789");
  const std::int64_t SecretAt = Write(Noise);
  FlipBit(SecretAt + kBlockRecordHeadSize + 3);
  // The same kind of damage inside an encrypted payload is reported as a bad key instead.
  EXPECT_THROW((void)Read(SecretAt), EArchiverBadKey);
}

TEST_F(BlockCodec, DamagedLengthsAreRefusedBeforeReading) {
  OpenArchive();
  const std::int64_t Position = Archive.Stream().Seek(0, TSeekOrigin::End);
  // Both 70000 and -70000 exceed a 65536-byte block. 0 is empty, and INT32_MIN cannot be negated
  // in int32.
  for (const std::int32_t Length : {0, 70000, -70000, INT32_MIN}) {
    Archive.Stream().SetPosition(Position);
    WriteInt32(Archive.Stream(), Length);
    // Writes a zero checksum after each length so the record head is complete.
    WriteInt32(Archive.Stream(), 0);
    EXPECT_THROW((void)Read(Position), EArchiverBadCRC) << Length;
  }
}

TEST_F(BlockCodec, WritersRefuseKeysTheCipherWouldIgnore) {
  OpenArchive();
  // A 7-character key is one below the accepted range and a 66-character key is one above it.
  for (const std::string& Key : {std::string("1234567"), std::string(66, 'k')}) {
    Archive.SetCryptKey(Key);
    std::int32_t Size = 10;
    try {
      Archive.CryptBlock(Archive.WorkBuffer().data(), Archive.WorkBuffer().data(), Size, 10);
      ADD_FAILURE() << "encrypted under a " << Key.size() << "-character key";
    } catch (const EArchiver& Error) {
      EXPECT_STREQ(Error.what(), "An encryption key must have from 8 to 65 characters");
    }
  }
  // Reading accepts any key, so archives written before stay readable.
  Archive.SetCryptKey("1234567");
  std::vector<std::uint8_t> Payload(17, 0);
  Payload[16] = 6;
  std::int32_t Size = 17;
  // Seventeen bytes with pad byte 6 decrypt to 17 - 1 - 6 = 10 plain bytes, even under the short
  // key.
  Archive.DecryptBlock(Payload.data(), Payload.data(), Size, 17);
  EXPECT_EQ(Size, 10);
}

TEST(BlockFraming, DecryptingDamagedFramingStaysInBounds) {
  const TBlowfishSchedule& Schedule = TBlowfishSchedule::Unkeyed();
  std::vector<std::uint8_t> Payload = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  Payload.back() = 200;  // a pad byte no writer produces
  // A pad value of 200 is larger than the payload, so the result is -1. An empty payload also
  // gives -1.
  EXPECT_EQ(DecryptPayload(Payload.data(), 9, Schedule), -1);
  EXPECT_EQ(DecryptPayload(Payload.data(), 0, Schedule), -1);
  std::vector<std::uint8_t> Ragged = {1, 2, 3, 4, 5};  // no whole group
  Ragged.back() = 0;
  // The result is 5 - 1 - 0 = 4. The four bytes before the pad byte fall short of an 8-byte group.
  EXPECT_EQ(DecryptPayload(Ragged.data(), 5, Schedule), 4);
}

}  // namespace
}  // namespace zindora
