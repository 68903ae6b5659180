// The groups of the EFD-Contribuições generator's sums, with the runs that go to a temporary file
// when a month has more of them than memory should hold.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "fiscal_files/uRotinas_PisCofins_Util.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

namespace rotinas_pc {

namespace {

// A writer flushes once its buffer reaches this size, so a run goes out in large writes and not
// one per group.
constexpr size_t kBlocoEscrita = size_t{1} << 20;
// Each run being merged holds a buffer of up to this size, so a merge of 64 runs takes about 64 x
// 64 KiB = 4 MiB for them.
constexpr size_t kBlocoLeitura = size_t{64} << 10;
// Runs merged at once; more are merged in passes, the first ones into one run.
constexpr size_t kJuncao = 64;

// Takes an errno value. Callers pass EIO when a read or write moved no bytes, because errno says
// nothing then.
[[noreturn]] void ErroTemporario(int Erro) {
    throw rtl::EInOutError(std::string("Não foi possível usar o arquivo temporário dos totais: ") +
                           std::strerror(Erro));
}

bool Ascii(const std::string& t) {
    // The cast matters where char is signed: byte 0xE7 would be -25 there and would pass for
    // ASCII.
    for (const char c : t)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// What a group takes in memory, about: its node in the tree, its vectors and its texts' own blocks.
size_t Tamanho(const std::vector<TGrupos::TValor>& Chave, size_t Somas) {
    size_t n = 4 * sizeof(void*) + 2 * sizeof(std::vector<int>) + Chave.size() * sizeof(TGrupos::TValor) +
               Somas * sizeof(TGrupos::TSoma);
    for (const TGrupos::TValor& v : Chave)
        for (const std::string* t : {&v.Texto, &v.Bytes})
            if (t->capacity() > 15) n += t->capacity() + 1;
    return n;
}

// Both keys must have the same number of columns, since `b` is indexed by the size of `a`. The
// first column that differs decides.
int ComparaChaves(const std::vector<TGrupos::TValor>& a, const std::vector<TGrupos::TValor>& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (const int c = TGrupos::Compara(a[i], b[i]); c != 0) return c;
    return 0;
}

// Adds the sums of one part of a group to those of another, place by place. A null adds nothing:
// null and 5 give 5, and only null with null stays null.
void Acumula(std::vector<TGrupos::TSoma>& Em, const std::vector<TGrupos::TSoma>& De) {
    for (size_t i = 0; i < Em.size(); ++i) {
        if (De[i].Nulo) continue;
        Em[i].N = Em[i].Nulo ? De[i].N : Em[i].N + De[i].N;
        Em[i].Nulo = false;
    }
}

}  // namespace

// The temporary file and the runs in it, each in the order of the groups, the earliest read first.
struct TGrupos::TArquivo {
    // The bytes from De up to, but not including, Ate. No group count is kept, so the end of a run
    // is known only by its offset.
    struct TCorrida {
        int64_t De = 0, Ate = 0;
    };
    // Stays -1 until the first flush, so a month that fits in memory opens no file.
    int Fd = -1;
    bool SemArquivo = false;  // none could be made: the groups stay in memory
    // The offset where the next write goes. Writes use it and not the descriptor's own position,
    // so a run can be appended while others are being read.
    int64_t Fim = 0;
    std::vector<TCorrida> Corridas;
    ~TArquivo() {
        if (Fd >= 0) ::close(Fd);
    }

    // A run being written at the end of the file.
    class TEscrita {
    public:
        // Notes where the run starts, so two writers must not be open on the file at once. The
        // reserve beyond the block leaves room for the group that crosses the limit.
        explicit TEscrita(TArquivo& A) : FA(A), FDe(A.Fim) { FBuf.reserve(kBlocoEscrita + 4096); }
        void Grupo(const std::vector<TValor>& Chave, const std::vector<TSoma>& Somas) {
            for (const TValor& v : Chave) {
                // Bit 0 marks a null and bit 1 a number. A null column is this one byte; the text
                // "AB" with empty Bytes takes 1 + (4 + 2) + 4 = 11 bytes. Proximo must read
                // exactly this layout.
                FBuf.push_back(static_cast<char>((v.Nulo ? 1 : 0) | (v.Numero ? 2 : 0)));
                if (v.Nulo) continue;
                if (v.Numero) Poe(&v.N, sizeof v.N);
                Texto(v.Texto);
                Texto(v.Bytes);
            }
            for (const TSoma& s : Somas) {
                FBuf.push_back(static_cast<char>(s.Nulo ? 1 : 0));
                // The value is written even for a null sum, so each sum takes one flag byte and
                // one double.
                Poe(&s.N, sizeof s.N);
            }
            if (FBuf.size() >= kBlocoEscrita) Descarrega();
        }
        // Must be called to finish the run: the last groups may still be only in the buffer, and
        // the end offset is right only after they are written.
        TCorrida Fim() {
            Descarrega();
            return {FDe, FA.Fim};
        }

    private:
        void Poe(const void* p, size_t n) { FBuf.append(static_cast<const char*>(p), n); }
        void Texto(const std::string& t) {
            const auto n = static_cast<uint32_t>(t.size());
            Poe(&n, sizeof n);
            FBuf += t;
        }
        // pwrite may take only part of the buffer, so both the count done and the file's end move
        // by what was really written, and the loop goes on from there.
        void Descarrega() {
            for (size_t feito = 0; feito < FBuf.size();) {
                const ssize_t n = ::pwrite(FA.Fd, FBuf.data() + feito, FBuf.size() - feito, FA.Fim);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) ErroTemporario(n < 0 ? errno : EIO);
                feito += static_cast<size_t>(n);
                FA.Fim += n;
            }
            FBuf.clear();
        }
        TArquivo& FA;
        int64_t FDe;
        std::string FBuf;
    };

    // A run read back, a group at a time.
    class TLeitura {
    public:
        // The file holds no column counts, so the sizes given here must be those the run was
        // written with; Proximo reads as many values as these vectors have places.
        TLeitura(const TArquivo& A, TCorrida C, size_t Chaves, size_t Somas)
            : Chave(Chaves), Somas(Somas), FFd(A.Fd), FPos(C.De), FAte(C.Ate) {}
        std::vector<TValor> Chave;
        std::vector<TSoma> Somas;
        // The next group into Chave and Somas; false at the run's end.
        bool Proximo() {
            // The run is over only when the buffer is used up and nothing is left in the file. An
            // empty run gives false at the first call.
            if (FI == FBuf.size() && FPos == FAte) return false;
            for (TValor& v : Chave) {
                const auto f = static_cast<unsigned char>(Byte());
                v.Nulo = (f & 1) != 0;
                v.Numero = (f & 2) != 0;
                // The vectors are reused from group to group, so what an earlier group left must
                // be cleared, also for a column that is now null.
                v.N = 0;
                v.Texto.clear();
                v.Bytes.clear();
                if (v.Nulo) continue;
                if (v.Numero) Le(&v.N, sizeof v.N);
                Texto(v.Texto);
                Texto(v.Bytes);
            }
            for (TSoma& s : Somas) {
                s.Nulo = Byte() != 0;
                Le(&s.N, sizeof s.N);
            }
            return true;
        }

    private:
        char Byte() {
            char c;
            Le(&c, 1);
            return c;
        }
        void Texto(std::string& t) {
            uint32_t n;
            Le(&n, sizeof n);
            t.resize(n);
            Le(t.data(), n);
        }
        // A value may cross two blocks: with 3 bytes left in the buffer, a double is copied as 3
        // bytes, then 5 after the refill.
        void Le(void* p, size_t n) {
            auto* d = static_cast<char*>(p);
            while (n > 0) {
                if (FI == FBuf.size()) Enche();
                const size_t k = std::min(n, FBuf.size() - FI);
                std::memcpy(d, FBuf.data() + FI, k);
                FI += k;
                d += k;
                n -= k;
            }
        }
        void Enche() {
            // The read stops at the end of this run, so bytes of the run after it are never taken
            // for its groups.
            const auto quer = static_cast<size_t>(std::min<int64_t>(FAte - FPos, static_cast<int64_t>(kBlocoLeitura)));
            if (quer == 0) ErroTemporario(EIO);  // a run cut short
            FBuf.resize(quer);
            size_t lido = 0;
            while (lido < quer) {
                // pread leaves the descriptor's position alone, which lets many readers share one
                // descriptor.
                const ssize_t n = ::pread(FFd, FBuf.data() + lido, quer - lido, FPos + static_cast<int64_t>(lido));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) ErroTemporario(n < 0 ? errno : EIO);
                lido += static_cast<size_t>(n);
            }
            FPos += static_cast<int64_t>(quer);
            FI = 0;
        }
        int FFd;
        int64_t FPos, FAte;
        std::string FBuf;
        size_t FI = 0;
    };

    // The groups of the runs `De`, merged in order: a group in several runs is given once, with the
    // columns of the earliest run and the sums of all of them.
    template <typename F>
    void Junta(const std::vector<TCorrida>& De, size_t Chaves, size_t Somas, F Acao) const {
        std::vector<TLeitura> leituras;
        leituras.reserve(De.size());
        for (const TCorrida& c : De) leituras.emplace_back(*this, c, Chaves, Somas);
        // A heap with the least group on top, the earlier run first among equal ones.
        const auto depois = [&](size_t x, size_t y) {
            const int c = ComparaChaves(leituras[x].Chave, leituras[y].Chave);
            // The heap functions put the greatest on top, so "comes after" is used as "less than".
            // On a tie the higher index comes after, which keeps the earliest run's texts.
            return c != 0 ? c > 0 : x > y;
        };
        std::vector<size_t> monte;
        // The heap holds indexes into `leituras`, each with its group already loaded. A run with
        // no group never enters.
        for (size_t i = 0; i < leituras.size(); ++i)
            if (leituras[i].Proximo()) monte.push_back(i);
        std::make_heap(monte.begin(), monte.end(), depois);
        std::vector<TValor> chave;
        std::vector<TSoma> somas;
        const auto tira = [&]() -> size_t {
            std::pop_heap(monte.begin(), monte.end(), depois);
            const size_t i = monte.back();
            monte.pop_back();
            return i;
        };
        // Loads the run's next group and puts the run back in the heap; a run at its end stays
        // out, which is what ends the merge.
        const auto avanca = [&](size_t i) {
            if (!leituras[i].Proximo()) return;
            monte.push_back(i);
            std::push_heap(monte.begin(), monte.end(), depois);
        };
        while (!monte.empty()) {
            const size_t i = tira();
            // The group is taken by swap, without copying its texts, and the reader gets the
            // previous group's vectors to fill again.
            std::swap(chave, leituras[i].Chave);
            std::swap(somas, leituras[i].Somas);
            // The first swaps hand the reader empty vectors. Without the resize, Proximo would
            // read no columns and lose its place in the run.
            if (leituras[i].Chave.size() != Chaves) leituras[i].Chave.resize(Chaves);
            if (leituras[i].Somas.size() != Somas) leituras[i].Somas.resize(Somas);
            avanca(i);
            while (!monte.empty() && ComparaChaves(leituras[monte.front()].Chave, chave) == 0) {
                const size_t j = tira();
                // The sums must be added before the run advances, because advancing overwrites
                // them.
                Acumula(somas, leituras[j].Somas);
                avanca(j);
            }
            Acao(chave, somas);
        }
    }
};

TGrupos::TGrupos(std::initializer_list<std::string> Chaves, std::initializer_list<std::string> Somas)
    : FChaves(Chaves), FSomas(Somas) {}

// Defined here, where TArquivo is complete, as the unique_ptr needs that to delete it.
TGrupos::~TGrupos() = default;

int TGrupos::Compara(const TValor& a, const TValor& b) {
    // Two nulls are equal, so rows with a null column share a group; a null comes before any
    // value.
    if (a.Nulo || b.Nulo) return a.Nulo == b.Nulo ? 0 : a.Nulo ? -1 : 1;
    if (a.Numero && b.Numero) return a.N < b.N ? -1 : b.N < a.N ? 1 : 0;
    // The data base's sort key of a text: its bytes without the trailing blanks, the shorter one first.
    const std::string& ta = a.Bytes.empty() ? a.Texto : a.Bytes;
    const std::string& tb = b.Bytes.empty() ? b.Texto : b.Bytes;
    // For a text of blanks only, find_last_not_of gives npos, and npos + 1 is 0: it equals the
    // empty text. "AB " and "AB" both count 2 bytes and are equal.
    const size_t na = ta.find_last_not_of(' ') + 1, nb = tb.find_last_not_of(' ') + 1;
    if (const int c = std::memcmp(ta.data(), tb.data(), std::min(na, nb)); c != 0) return c < 0 ? -1 : 1;
    return na < nb ? -1 : nb < na ? 1 : 0;
}

void TGrupos::Soma(db::TDataSet& q) {
    std::vector<TValor> chave(FChaves.size());
    for (size_t i = 0; i < FChaves.size(); ++i) {
        const db::TField& f = q.FieldByName(FChaves[i]);
        TValor& v = chave[i];
        v.Nulo = f.IsNull();
        if (v.Nulo) continue;
        v.Texto = f.AsString();
        switch (f.DataType()) {
            case db::TFieldType::ftSmallint:
            case db::TFieldType::ftInteger:
            case db::TFieldType::ftLargeint:
            case db::TFieldType::ftBCD:
            case db::TFieldType::ftFloat:
            case db::TFieldType::ftCurrency:
                v.Numero = true;
                v.N = f.AsFloat();
                break;
            default:
                // UTF-8 would order some letters differently: "Ž" is 8E in Windows-1252, before
                // "À" at C0, but C5 BD in UTF-8, after C3 80. ASCII is the same in both, so Bytes
                // stays empty for it.
                if (!Ascii(v.Texto)) v.Bytes = rtl::FromUtf8(v.Texto, rtl::TCodePage::CP1252);
                break;
        }
    }
    // A new group starts with all its sums null. When the group exists, the stored key stays, so
    // the first row's texts are kept.
    const auto [onde, novo] = FGrupos.try_emplace(std::move(chave), FSomas.size());
    std::vector<TSoma>& somas = onde->second;
    for (size_t i = 0; i < FSomas.size(); ++i) {
        const db::TField& f = q.FieldByName(FSomas[i]);
        if (f.IsNull()) continue;
        somas[i].N = somas[i].Nulo ? f.AsFloat() : somas[i].N + f.AsFloat();
        somas[i].Nulo = false;
    }
    // This comes last because a flush clears the map, and `somas` and `onde` point into it. Only a
    // new group adds to the count, as adding to a sum takes no more memory.
    if (novo) {
        FMemoria += Tamanho(onde->first, FSomas.size());
        if (FMemoria > MemoriaMaxima) Descarrega();
    }
}

void TGrupos::Descarrega() {
    if (FGrupos.empty()) return;
    if (!FArquivo) FArquivo = std::make_unique<TArquivo>();
    TArquivo& a = *FArquivo;
    if (a.SemArquivo) return;
    if (a.Fd < 0) {
        a.Fd = rtl::OpenUnnamedTempFile("quendor_grupos");
        if (a.Fd < 0) {
            // From now on each flush returns at once and the groups go on growing in memory, past
            // the limit.
            a.SemArquivo = true;
            return;
        }
    }
    TArquivo::TEscrita e(a);
    for (const auto& [chave, somas] : FGrupos) e.Grupo(chave, somas);
    // The run is listed, and the map cleared, only after all of it is written; a write error
    // throws before that and leaves the groups in memory.
    a.Corridas.push_back(e.Fim());
    FGrupos.clear();
    FMemoria = 0;
}

size_t TGrupos::Corridas() const { return FArquivo ? FArquivo->Corridas.size() : 0; }

int TGrupos::Count() {
    // With runs, a group may be in several of them, so sizes cannot just be added; a whole merge
    // is walked to count each group once.
    if (Corridas() == 0) return static_cast<int>(FGrupos.size());
    int n = 0;
    Percorre([&](const TGrupo&) { ++n; });
    return n;
}

void TGrupos::Percorre(const std::function<void(const TGrupo&)>& Acao) {
    if (Corridas() == 0) {
        for (const auto& [chave, somas] : FGrupos) Acao(TGrupo{chave, somas});
        return;
    }
    // The groups still in memory become the last run, so the merge below sees everything.
    Descarrega();
    TArquivo& a = *FArquivo;
    const size_t chaves = FChaves.size(), somas = FSomas.size();
    // The earliest runs merged into one, in front of the later ones, until one merge takes them all.
    while (a.Corridas.size() > kJuncao) {
        // With 130 runs, the first pass leaves 130 - 64 + 1 = 67, the second 4, and those go to
        // the final merge.
        const std::vector<TArquivo::TCorrida> primeiras(a.Corridas.begin(), a.Corridas.begin() + kJuncao);
        TArquivo::TEscrita e(a);
        a.Junta(primeiras, chaves, somas,
                [&](const std::vector<TValor>& c, const std::vector<TSoma>& s) { e.Grupo(c, s); });
        a.Corridas.erase(a.Corridas.begin(), a.Corridas.begin() + kJuncao);
        // The merged run lies at the end of the file but goes first in the list, since list order
        // decides whose texts are kept.
        a.Corridas.insert(a.Corridas.begin(), e.Fim());
    }
    a.Junta(a.Corridas, chaves, somas,
            [&](const std::vector<TValor>& c, const std::vector<TSoma>& s) { Acao(TGrupo{c, s}); });
}

}  // namespace rotinas_pc
