/*
 * Reads the processor's cpuid answers into tables and answers feature questions from the stored
 * register bits. The default constructor hands the real cpuid function to the other one, so a
 * described processor and the real one go through the same decoding. The static queries share the
 * one CPU_Rep object. A leaf beyond the reported maximum leaves its fields at zero, so its
 * features read as absent.
 */
#include "settings/instructionset.h"

#include <QByteArray>

#if defined(_MSC_VER) && (defined(_M_IX86) || defined(_M_X64))
#include <intrin.h>
#define ZEL_CPUID_MSVC
#elif defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define ZEL_CPUID_GCC
#endif

namespace {

constexpr quint32 extendedBase = 0x80000000u;

// Register bytes in the order cpuid's text answers are laid out, cut at the first NUL.
QString registerText(std::initializer_list<quint32> registers)
{
    // Lowest byte first: 0x756e6547 gives the bytes 47 65 6e 75, which read "Genu".
    QByteArray bytes;
    for (quint32 value : registers) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(char((value >> shift) & 0xff));
    }
    const int end = bytes.indexOf('\0');
    return QString::fromLatin1(end < 0 ? bytes : bytes.left(end));
}

bool bit(quint32 bits, int index)
{
    return (bits >> index) & 1u;
}

} // namespace

InstructionSet::Registers InstructionSet::cpuid(quint32 leaf, quint32 subleaf)
{
    Registers r;
#if defined(ZEL_CPUID_MSVC)
    int out[4];
    // The intrinsic fills the array in the order eax, ebx, ecx, edx, the order of the fields in
    // Registers.
    __cpuidex(out, int(leaf), int(subleaf));
    r = {quint32(out[0]), quint32(out[1]), quint32(out[2]), quint32(out[3])};
#elif defined(ZEL_CPUID_GCC)
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
#else
    Q_UNUSED(leaf)
    Q_UNUSED(subleaf)
#endif
    return r;
}

InstructionSet::InstructionSet_Internal::InstructionSet_Internal()
    : InstructionSet_Internal(&InstructionSet::cpuid)
{
}

InstructionSet::InstructionSet_Internal::InstructionSet_Internal(const CpuidFunction &query)
{
    const Registers leaf0 = query(0, 0);
    maxLeaf = int(leaf0.eax);
    // A 64-bit counter: the loop ends even for a maximum of INT_MAX.
    for (qint64 leaf = 0; leaf <= maxLeaf; ++leaf)
        leaves.append(query(quint32(leaf), 0));

    // The vendor text runs through ebx, edx, ecx, not in register order: "Genu", "ineI", "ntel".
    // Swapping the last two would break both comparisons below.
    vendor = registerText({leaf0.ebx, leaf0.edx, leaf0.ecx});
    isIntel = vendor == QLatin1String("GenuineIntel");
    if (!isIntel)
        isAmd = vendor == QLatin1String("AuthenticAMD");

    // The table holds maxLeaf + 1 entries, so this check also keeps at(1) within range.
    if (maxLeaf >= 1) {
        leaf1Ecx = leaves.at(1).ecx;
        leaf1Edx = leaves.at(1).edx;
    }
    if (maxLeaf >= 7) {
        leaf7Ebx = leaves.at(7).ebx;
        leaf7Ecx = leaves.at(7).ecx;
    }

    const Registers extended0 = query(extendedBase, 0);
    // As an int, a maximum such as 0x80000008 is negative; the comparisons below therefore use the
    // unsigned copy.
    maxExtendedLeaf = int(extended0.eax);
    const quint32 maxExtended = extended0.eax;
    extendedLeaves.append(extended0);
    // Compared unsigned and counted in 64 bits, so a maximum of 0xffffffff still ends.
    for (quint64 leaf = quint64(extendedBase) + 1; leaf <= maxExtended; ++leaf)
        extendedLeaves.append(query(quint32(leaf), 0));

    // Entry n holds leaf 0x80000000 + n. A processor that answers with a maximum below the base
    // skips the loop and both blocks.
    if (maxExtended >= extendedBase + 1) {
        ext1Ecx = extendedLeaves.at(1).ecx;
        ext1Edx = extendedLeaves.at(1).edx;
    }
    if (maxExtended >= extendedBase + 4) {
        // Three leaves of four registers give 48 bytes of text, cut at the first NUL.
        const Registers &a = extendedLeaves.at(2);
        const Registers &b = extendedLeaves.at(3);
        const Registers &c = extendedLeaves.at(4);
        brand = registerText(
            {a.eax, a.ebx, a.ecx, a.edx, b.eax, b.ebx, b.ecx, b.edx, c.eax, c.ebx, c.ecx, c.edx});
    }
}

// Tests one stored bit per feature without running cpuid again: a leaf7Ebx of 0x20 has only bit 5
// set, so of the leaf 7 features just Avx2 is reported.
bool InstructionSet::InstructionSet_Internal::supports(Feature feature) const
{
    switch (feature) {
    case Sse:
        return bit(leaf1Edx, 25);
    case Avx2:
        return bit(leaf7Ebx, 5);
    case Avx512F:
        return bit(leaf7Ebx, 16);
    case Avx512DQ:
        return bit(leaf7Ebx, 17);
    case Avx512CD:
        return bit(leaf7Ebx, 28);
    case Avx512BW:
        return bit(leaf7Ebx, 30);
    case Avx512VL:
        return bit(leaf7Ebx, 31);
    }
    return false;
}

// Taken by static initialisation, before main() and before any window exists.
const InstructionSet::InstructionSet_Internal InstructionSet::CPU_Rep;

bool InstructionSet::SSE()
{
    return CPU_Rep.supports(Sse);
}
bool InstructionSet::AVX2()
{
    return CPU_Rep.supports(Avx2);
}
bool InstructionSet::AVX512F()
{
    return CPU_Rep.supports(Avx512F);
}
bool InstructionSet::AVX512DQ()
{
    return CPU_Rep.supports(Avx512DQ);
}
bool InstructionSet::AVX512CD()
{
    return CPU_Rep.supports(Avx512CD);
}
bool InstructionSet::AVX512BW()
{
    return CPU_Rep.supports(Avx512BW);
}
bool InstructionSet::AVX512VL()
{
    return CPU_Rep.supports(Avx512VL);
}
