/*
 * Checks how a processor snapshot is decoded from cpuid answers, first with made-up processors and
 * at the end with the real one. A data row gives register values per leaf, fakeCpu wraps them as
 * the function the snapshot reads through, and the decoded fields are compared with the row.
 * vendorLeaf and putBrand go the other way and turn readable text into registers. Features are
 * compared as strings of seven ones and zeros, so flagString, staticFlagString, the expected
 * column and the kernel names in realProcessor must keep the same order.
 */
#include "settings/instructionset.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QtTest>

using Registers = InstructionSet::Registers;
using Snapshot = InstructionSet::InstructionSet_Internal;

// QTest stores row values by metatype, so addColumn<Registers> and QFETCH(Registers, ...) need
// this. It has to stand at global scope, before the type is first used as a column.
Q_DECLARE_METATYPE(Registers)

namespace {

const quint32 allOnes = 0xffffffffu;

// A described processor: sub-leaf 0 of each listed leaf answers as given, unlisted leaves
// answer zeros, and any other sub-leaf answers all ones, so reading the wrong sub-leaf shows.
InstructionSet::CpuidFunction fakeCpu(const QMap<quint32, Registers> &leaves)
{
    // The map is captured by value: the function outlives the caller's map and does not see later
    // changes to it. standardLeaves edits its map between snapshots and so calls fakeCpu again
    // each time.
    return [leaves](quint32 leaf, quint32 subleaf) {
        if (subleaf != 0)
            return Registers {allOnes, allOnes, allOnes, allOnes};
        return leaves.value(leaf);
    };
}

// The registers of leaf 0 that spell a vendor: EBX, EDX, ECX, four characters each.
Registers vendorLeaf(quint32 maxLeaf, const QByteArray &twelve)
{
    // Exactly twelve bytes: a shorter text is filled with NULs and a longer one cut, so word() may
    // read up to index 11.
    QByteArray bytes = twelve.leftJustified(12, '\0', true);
    // Packs four characters with the first in the lowest byte, by shifting from the last one down.
    // "Genu" (0x47 0x65 0x6e 0x75) becomes 0x756e6547.
    const auto word = [&bytes](int at) {
        quint32 value = 0;
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | quint8(bytes.at(at + i));
        return value;
    };
    // The fields are EAX, EBX, ECX, EDX, hence characters 8 to 11 before 4 to 7. "GenuineIntel"
    // puts "Genu" in EBX, "ntel" in ECX and "ineI" in EDX.
    return {maxLeaf, word(0), word(8), word(4)};
}

// The brand leaves 0x80000002 ... 0x80000004 holding up to 48 bytes.
void putBrand(QMap<quint32, Registers> &leaves, const QByteArray &brand)
{
    const QByteArray bytes = brand.leftJustified(48, '\0', true);
    for (int l = 0; l < 3; ++l) {
        quint32 words[4];
        for (int w = 0; w < 4; ++w) {
            quint32 value = 0;
            for (int i = 3; i >= 0; --i)
                value = (value << 8) | quint8(bytes.at(l * 16 + w * 4 + i));
            words[w] = value;
        }
        // Unlike the vendor, the brand runs through EAX, EBX, ECX, EDX in order: bytes 16 to 19
        // are EAX of leaf 0x80000003.
        leaves.insert(0x80000002u + l, {words[0], words[1], words[2], words[3]});
    }
}

QString flagString(const Snapshot &snapshot)
{
    QString flags;
    for (InstructionSet::Feature feature :
         {InstructionSet::Sse, InstructionSet::Avx2, InstructionSet::Avx512F, InstructionSet::Avx512DQ,
          InstructionSet::Avx512CD, InstructionSet::Avx512BW, InstructionSet::Avx512VL})
        flags += snapshot.supports(feature) ? QLatin1Char('1') : QLatin1Char('0');
    return flags;
}

// Lists the features in flagString's order but asks the static functions; the two strings are
// comparable only while both lists agree.
QString staticFlagString()
{
    QString flags;
    for (bool on : {InstructionSet::SSE(), InstructionSet::AVX2(), InstructionSet::AVX512F(),
                    InstructionSet::AVX512DQ(), InstructionSet::AVX512CD(), InstructionSet::AVX512BW(),
                    InstructionSet::AVX512VL()})
        flags += on ? QLatin1Char('1') : QLatin1Char('0');
    return flags;
}

bool sameRegisters(const Registers &a, const Registers &b)
{
    return a.eax == b.eax && a.ebx == b.ebx && a.ecx == b.ecx && a.edx == b.edx;
}

} // namespace

class TestInstructionSet : public QObject
{
    Q_OBJECT

private slots:
    void flags_data();
    void flags();
    void vendor_data();
    void vendor();
    void extendedLeaves_data();
    void extendedLeaves();
    void standardLeaves();
    void realProcessor();
};

void TestInstructionSet::flags_data()
{
    // A row value must have exactly the column's type, hence 7u and not 7 below. QTest turns a
    // plain string literal into a QString, which suits the expected column.
    QTest::addColumn<quint32>("maxLeaf");
    QTest::addColumn<Registers>("leaf1");
    QTest::addColumn<Registers>("leaf7");
    // SSE, AVX2, AVX-512 F, DQ, CD, BW, VL
    QTest::addColumn<QString>("expected");

    // Register order is EAX, EBX, ECX, EDX: SSE is bit 25 of EDX in leaf 1, AVX2 bit 5 of EBX in
    // leaf 7.
    const Registers sse {0, 0, 0, 1u << 25};
    const Registers avx2 {0, 1u << 5, 0, 0};
    const quint32 avx512 = (1u << 16) | (1u << 17) | (1u << 28) | (1u << 30) | (1u << 31);

    QTest::newRow("AVX2 without AVX-512") << 7u << sse << avx2 << "1100000";
    QTest::newRow("every extension") << 0x1fu << sse << Registers {0, avx512 | (1u << 5), 0, 0} << "1111111";
    QTest::newRow("AVX-512 F alone") << 7u << Registers {} << Registers {0, 1u << 16, 0, 0} << "0010000";
    QTest::newRow("AVX-512 DQ alone") << 7u << Registers {} << Registers {0, 1u << 17, 0, 0} << "0001000";
    QTest::newRow("AVX-512 CD alone") << 7u << Registers {} << Registers {0, 1u << 28, 0, 0} << "0000100";
    QTest::newRow("AVX-512 BW alone") << 7u << Registers {} << Registers {0, 1u << 30, 0, 0} << "0000010";
    QTest::newRow("AVX-512 VL alone, the top bit")
        << 7u << Registers {} << Registers {0, 1u << 31, 0, 0} << "0000001";
    // The reverse of the single-bit rows: all other bits of both leaves are set, so a flag taken
    // from a wrong bit or register would show as 1.
    QTest::newRow("every bit but the flags' own")
        << 7u << Registers {allOnes, allOnes, allOnes, ~(1u << 25)}
        << Registers {allOnes, ~(avx512 | (1u << 5)), allOnes, allOnes} << "0000000";
    QTest::newRow("leaf 7 reported but max leaf 6")
        << 6u << sse << Registers {allOnes, allOnes, allOnes, allOnes} << "1000000";
    QTest::newRow("max leaf 0") << 0u << Registers {allOnes, allOnes, allOnes, allOnes}
                                << Registers {allOnes, allOnes, allOnes, allOnes} << "0000000";
    // All ones is -1 as a signed int and means that no leaf exists. Taken as unsigned it would be
    // above 7, and both leaves would count as present.
    QTest::newRow("negative max leaf") << allOnes << Registers {allOnes, allOnes, allOnes, allOnes}
                                       << Registers {allOnes, allOnes, allOnes, allOnes} << "0000000";
}

void TestInstructionSet::flags()
{
    QFETCH(quint32, maxLeaf);
    QFETCH(Registers, leaf1);
    QFETCH(Registers, leaf7);
    QFETCH(QString, expected);

    const Snapshot snapshot(fakeCpu({{0, vendorLeaf(maxLeaf, "GenuineIntel")}, {1, leaf1}, {7, leaf7}}));
    QCOMPARE(flagString(snapshot), expected);
}

void TestInstructionSet::vendor_data()
{
    QTest::addColumn<QByteArray>("spelled");
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<bool>("intel");
    QTest::addColumn<bool>("amd");

    QTest::newRow("Intel") << QByteArray("GenuineIntel") << "GenuineIntel" << true << false;
    QTest::newRow("AMD") << QByteArray("AuthenticAMD") << "AuthenticAMD" << false << true;
    QTest::newRow("another vendor") << QByteArray("HygonGenuine") << "HygonGenuine" << false << false;
    QTest::newRow("Intel in other case") << QByteArray("genuineintel") << "genuineintel" << false << false;
    // The three name registers are zero here, and the vendor has to come out empty, not as twelve
    // NULs.
    QTest::newRow("no cpuid at all") << QByteArray() << "" << false << false;
}

void TestInstructionSet::vendor()
{
    QFETCH(QByteArray, spelled);
    QFETCH(QString, vendor);
    QFETCH(bool, intel);
    QFETCH(bool, amd);

    const Snapshot snapshot(fakeCpu({{0, vendorLeaf(1, spelled)}}));
    QCOMPARE(snapshot.vendor, vendor);
    QCOMPARE(snapshot.isIntel, intel);
    QCOMPARE(snapshot.isAmd, amd);
}

// The recorded count runs from 0x80000000 to the reported maximum, so 0x80000008 gives 9 and
// 0x80000003 gives 4. The base leaf is recorded even when it reports a maximum below itself, which
// is why the last three rows expect 1.
void TestInstructionSet::extendedLeaves_data()
{
    QTest::addColumn<quint32>("maxExtended");
    QTest::addColumn<QByteArray>("brandBytes");
    QTest::addColumn<int>("recorded");
    QTest::addColumn<bool>("ext1Copied");
    QTest::addColumn<QString>("brand");

    const QByteArray typical("      Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
    // Filled to all 48 bytes, so no NUL ends the text and the decoder has to stop by length.
    const QByteArray full48 = QByteArray("AMD Ryzen 9 7950X 16-Core Processor").leftJustified(48, 'x');

    QTest::newRow("brand with leading blanks") << 0x80000008u << typical << 9 << true << QString(typical);
    QTest::newRow("brand of all 48 bytes") << 0x80000004u << full48 << 5 << true << QString(full48);
    // The length is given because the constructor would otherwise stop at the NUL: 11 characters,
    // the NUL and 9 more make 21.
    QTest::newRow("brand cut at its first NUL")
        << 0x80000004u << QByteArray("Virtual CPU\0 trailing", 21) << 5 << true << "Virtual CPU";
    QTest::newRow("brand leaves not all reported") << 0x80000003u << typical << 4 << true << "";
    QTest::newRow("only leaf 0x80000001") << 0x80000001u << typical << 2 << true << "";
    QTest::newRow("only the base leaf") << 0x80000000u << typical << 1 << false << "";
    // As signed ints 0x7fffffff is the largest value and 0x80000000 the smallest, so a signed
    // comparison would take this maximum for a high one.
    QTest::newRow("maximum below the base") << 0x7fffffffu << typical << 1 << false << "";
    QTest::newRow("maximum zero") << 0u << typical << 1 << false << "";
}

void TestInstructionSet::extendedLeaves()
{
    QFETCH(quint32, maxExtended);
    QFETCH(QByteArray, brandBytes);
    QFETCH(int, recorded);
    QFETCH(bool, ext1Copied);
    QFETCH(QString, brand);

    QMap<quint32, Registers> leaves {{0, vendorLeaf(1, "AuthenticAMD")},
                                     {0x80000000u, {maxExtended, 0x11, 0x22, 0x33}},
                                     {0x80000001u, {0x44, 0x55, 0x66, 0x77}}};
    // The leaves up to 0x80000008 are filled whatever maximum the row reports, so a snapshot that
    // ignores the maximum records too many or shows a brand it should not.
    putBrand(leaves, brandBytes);
    for (quint32 leaf = 0x80000005u; leaf <= 0x80000008u; ++leaf)
        leaves.insert(leaf, {leaf, ~leaf, leaf ^ 0xabcdef, leaf + 3});

    const Snapshot snapshot(fakeCpu(leaves));
    QCOMPARE(snapshot.maxExtendedLeaf, int(maxExtended));
    QCOMPARE(snapshot.extendedLeaves.size(), recorded);
    for (int i = 0; i < recorded; ++i)
        QVERIFY2(sameRegisters(snapshot.extendedLeaves.at(i), leaves.value(0x80000000u + i)),
                 qPrintable(QStringLiteral("extended leaf %1").arg(i)));
    QCOMPARE(snapshot.ext1Ecx, ext1Copied ? 0x66u : 0u);
    QCOMPARE(snapshot.ext1Edx, ext1Copied ? 0x77u : 0u);
    QCOMPARE(snapshot.brand, brand);
}

// Takes one map through the maxima 3, 9 and all ones. Leaves 1 to 9 hold multiples of 7, 11, 13
// and 17, which are all different, so a mixed-up leaf or register shows: leaf 7 has 77 in EBX and
// 91 in ECX.
void TestInstructionSet::standardLeaves()
{
    QMap<quint32, Registers> leaves {{0, vendorLeaf(3, "GenuineIntel")}};
    for (quint32 leaf = 1; leaf <= 9; ++leaf)
        leaves.insert(leaf, {leaf * 7, leaf * 11, leaf * 13, leaf * 17});

    const Snapshot three(fakeCpu(leaves));
    QCOMPARE(three.maxLeaf, 3);
    QCOMPARE(three.leaves.size(), 4);
    for (int i = 0; i < 4; ++i)
        QVERIFY(sameRegisters(three.leaves.at(i), leaves.value(i)));
    QCOMPARE(three.leaf1Ecx, 13u);
    QCOMPARE(three.leaf1Edx, 17u);
    QCOMPARE(three.leaf7Ebx, 0u);
    QCOMPARE(three.leaf7Ecx, 0u);

    leaves[0].eax = 9;
    const Snapshot nine(fakeCpu(leaves));
    QCOMPARE(nine.leaves.size(), 10);
    QVERIFY(sameRegisters(nine.leaves.at(9), leaves.value(9)));
    QCOMPARE(nine.leaf7Ebx, 77u);
    QCOMPARE(nine.leaf7Ecx, 91u);

    // The maximum becomes -1: not even leaf 0 is recorded, yet the vendor is still read from it.
    leaves[0].eax = allOnes;
    const Snapshot none(fakeCpu(leaves));
    QCOMPARE(none.maxLeaf, -1);
    QVERIFY(none.leaves.isEmpty());
    QCOMPARE(none.vendor, QStringLiteral("GenuineIntel"));
    QCOMPARE(none.leaf1Edx, 0u);
}

// The processor this runs on, against what the kernel and the compiler's own probe report.
void TestInstructionSet::realProcessor()
{
    const Snapshot fresh;
    QCOMPARE(staticFlagString(), flagString(InstructionSet::CPU_Rep));
    QCOMPARE(flagString(fresh), flagString(InstructionSet::CPU_Rep));
    QCOMPARE(InstructionSet::CPU_Rep.vendor, fresh.vendor);

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
    QVERIFY(InstructionSet::CPU_Rep.maxLeaf >= 1);
    QCOMPARE(InstructionSet::CPU_Rep.vendor.size(), 12);
    QCOMPARE(InstructionSet::CPU_Rep.leaves.size(), InstructionSet::CPU_Rep.maxLeaf + 1);
#if defined(__x86_64__) || defined(_M_X64)
    QVERIFY(InstructionSet::SSE()); // every 64-bit x86 processor has SSE
#endif
#if defined(__GNUC__)
    // __builtin_cpu_supports takes only a string literal, so the names are written out one by one.
    __builtin_cpu_init();
    // The compiler's probe also asks whether the system saves the wide registers, so it may
    // say no where the processor says yes, never the other way round.
    const QVector<QPair<bool, bool>> compilerAndOurs {
        {bool(__builtin_cpu_supports("sse")), InstructionSet::SSE()},
        {bool(__builtin_cpu_supports("avx2")), InstructionSet::AVX2()},
        {bool(__builtin_cpu_supports("avx512f")), InstructionSet::AVX512F()},
        {bool(__builtin_cpu_supports("avx512dq")), InstructionSet::AVX512DQ()},
        {bool(__builtin_cpu_supports("avx512cd")), InstructionSet::AVX512CD()},
        {bool(__builtin_cpu_supports("avx512bw")), InstructionSet::AVX512BW()},
        {bool(__builtin_cpu_supports("avx512vl")), InstructionSet::AVX512VL()}};
    for (int i = 0; i < compilerAndOurs.size(); ++i)
        QVERIFY2(!compilerAndOurs.at(i).first || compilerAndOurs.at(i).second,
                 qPrintable(QStringLiteral("flag %1").arg(i)));
#endif
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (cpuinfo.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromLatin1(cpuinfo.readAll());
        // Gives the value from the first line with that key, thus from the first processor listed,
        // or an empty string if there is none. The ^ keeps a longer key that merely ends in the
        // name from matching.
        const auto field = [&text](const char *name) {
            const QRegularExpression line(QStringLiteral("^%1\\s*: (.*)$").arg(QLatin1String(name)),
                                          QRegularExpression::MultilineOption);
            return line.match(text).captured(1).trimmed();
        };
        QCOMPARE(InstructionSet::CPU_Rep.vendor, field("vendor_id"));
        // The brand is not compared with "model name": a hypervisor may report a name of
        // its own there (seen: "AMD EPYC" beside the processor's full brand string).
        // The kernel may hide a feature it does not support, never invent one.
        const QStringList kernelFlags = field("flags").split(QLatin1Char(' '));
        // In flagString's order, because one index serves both names and ours.
        const QStringList names {"sse", "avx2", "avx512f", "avx512dq", "avx512cd", "avx512bw", "avx512vl"};
        const QString ours = flagString(InstructionSet::CPU_Rep);
        for (int i = 0; i < names.size(); ++i) {
            // The list holds whole words, so "sse" is not found inside "sse2". Features the kernel
            // does not list are not checked.
            if (kernelFlags.contains(names.at(i)))
                QVERIFY2(ours.at(i) == QLatin1Char('1'), qPrintable(names.at(i)));
        }
    }
#else
    // No cpuid off x86: an empty snapshot that claims nothing.
    QCOMPARE(InstructionSet::CPU_Rep.vendor, QString());
    QCOMPARE(staticFlagString(), QStringLiteral("0000000"));
#endif
}

// No widgets are used, so a QCoreApplication is enough. The moc include has to follow because the
// Q_OBJECT class stands in a source file.
QTEST_GUILESS_MAIN(TestInstructionSet)
#include "tst_instructionset.moc"
