#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

#include <functional>

// What the processor reports through cpuid, read once before main() runs, and the few
// instruction-set extensions the diagnostics dialog lists.
class InstructionSet
{
public:
    // The four registers of one cpuid answer.
    struct Registers
    {
        quint32 eax = 0;
        quint32 ebx = 0;
        quint32 ecx = 0;
        quint32 edx = 0;
    };

    // Runs cpuid for a leaf and sub-leaf; all zeros where the program is not built for x86.
    static Registers cpuid(quint32 leaf, quint32 subleaf);
    using CpuidFunction = std::function<Registers(quint32 leaf, quint32 subleaf)>;

    enum Feature { Sse, Avx2, Avx512F, Avx512DQ, Avx512CD, Avx512BW, Avx512VL };

    class InstructionSet_Internal
    {
    public:
        InstructionSet_Internal(); // the processor this runs on
        // Built from any source of cpuid answers (tests describe processors this way).
        explicit InstructionSet_Internal(const CpuidFunction &query);

        bool supports(Feature feature) const;

        int maxLeaf = 0;
        int maxExtendedLeaf = 0;
        QString vendor; // e.g. "GenuineIntel"
        QString brand; // as reported, leading blanks included; empty without leaf 0x80000004
        bool isIntel = false;
        bool isAmd = false;
        quint32 leaf1Ecx = 0;
        quint32 leaf1Edx = 0;
        quint32 leaf7Ebx = 0; // sub-leaf 0
        quint32 leaf7Ecx = 0;
        quint32 ext1Ecx = 0;
        quint32 ext1Edx = 0;
        QVector<Registers> leaves; // leaf 0 ... maxLeaf
        QVector<Registers> extendedLeaves; // leaf 0x80000000 ... maxExtendedLeaf
    };

    static bool SSE();
    static bool AVX2();
    static bool AVX512F();
    static bool AVX512DQ();
    static bool AVX512CD();
    static bool AVX512BW();
    static bool AVX512VL();

    static const InstructionSet_Internal CPU_Rep;
};
