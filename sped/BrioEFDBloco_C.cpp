/*
 * Writes block C, from invoices to fiscal printers and utility bills, out of a tree of records.
 * Most registers go through Escreve, which takes a list, a function that builds the line and one
 * that writes the children, so lines come out depth first. The layout depends on DT_INI, and
 * checks on profile and state read register 0000 through Bloco_0. Notes (C100) can be many, so
 * they may be written early to a spool file while the caller still creates others, and split among
 * worker threads. WriteRegistroC001 puts the spool in its place before the remaining notes.
 */
#include "sped/BrioEFDBloco_C.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <type_traits>
#include <vector>

#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "sped/BrioEFDBloco_0.h"
#include "sped/BrioEFDBloco_C_Events.h"
#include "sped/BrioParalelo.h"
#include "sped/BrioSpedFiscal.h"
#include "sped/BrioTXTLinha.h"
#include "sped/BrioTXTUtils.h"

namespace sped {

namespace {

// An empty handler that outlives any call, for the Escreve calls without an event: the parameter
// is a reference and needs an object to point at.
const TWriteRegistroEvent kSemEvento;
// Stands in when no Bloco_0 is linked, so that Registro0000 can return a reference in that case
// too.
const TRegistro0000 kSemRegistro0000;

using TLeituraEvento = const TWriteRegistroEvent& (TEventsBloco_C::*)() const;

// A copy of the handler bound on the component's EventsBloco_C (or none), so
// that a handler may rebind its event while it runs.
TWriteRegistroEvent Evento(const TBrioSPEDFiscal* Owner, TLeituraEvento Leitura) {
    // With no component or no event set, the result is an empty handler, which AddEvento and
    // AddLinha skip.
    if (!Owner || !Owner->EventsBloco_C()) return {};
    return (Owner->EventsBloco_C()->*Leitura)();
}

// True from the given day on, that day included. A DT_INI of 0 lies before these dates and so
// picks the older layout.
bool Desde(TDateTime Inicio, int Ano, int Mes, int Dia) { return Inicio >= rtl::EncodeDate(Ano, Mes, Dia); }

// Asks the processor to bring the `Tamanho` bytes at `Endereco` into its cache (a request per
// cache line, without a loop).
template <size_t Tamanho>
[[gnu::always_inline]] inline void PreBusca(const void* Endereco) {
#if defined(__GNUC__)
    // Byte steps are needed, as the distance is counted in bytes and not in records.
    const char* p = static_cast<const char*>(Endereco);
#pragma GCC unroll 64
    for (size_t i = 0; i < Tamanho; i += 64) __builtin_prefetch(p + i);
#else
    (void)Endereco;
#endif
}

// Codes "02" to "05": cancelled, denied or voided.
bool SemValores(TBrioCodSit Situacao) {
    // Relies on the enum order: the codes concerned must stay next to each other between these two
    // values.
    return Situacao >= TBrioCodSit::sdCancelado && Situacao <= TBrioCodSit::sdDoctoNumInutilizada;
}

// The layout replaced "9" (no payment) by "2" (other) from July 2012; each
// period takes the other value to its own code so the field is never empty.
std::string IndPgtoToStr(TBrioIndPgto Valor, bool Desde2012) {
    // Both non-cash values share one result, so only the period matters for them: "2" from July
    // 2012 on, "9" before. tpNenhum, set on cancelled notes, falls to the default and gives an
    // empty field.
    switch (Valor) {
        case TBrioIndPgto::tpVista: return "0";
        case TBrioIndPgto::tpPrazo: return "1";
        case TBrioIndPgto::tpOutros:
        case TBrioIndPgto::tpSemPagamento: return Desde2012 ? "2" : "9";
        default: return {};
    }
}

// Freight codes used before 2012, looked up by the position of the enum value: position 2 gives
// "0", position 3 gives "9". The table must follow the order of TBrioIndFrt.
std::string IndFrtAntigoToStr(TBrioIndFrt Valor) {
    static const char* const kCodigos[] = {"1", "2", "0", "9", ""};
    const size_t i = static_cast<size_t>(Valor);
    // The cast to an unsigned type also turns a negative value into a large one, so a single
    // comparison keeps the index inside the table.
    return i < 5 ? kCodigos[i] : std::string();
}

// Values up to opJusticaEstadual are their own code; any later one is written as 9 and not as its
// ordinal.
int64_t IndProc(TBrioOrigemProcesso Valor) {
    return Valor <= TBrioOrigemProcesso::opJusticaEstadual ? Ord(Valor) : 9;
}

// The "%s" stays in the text for Check to fill with the name of the profile, which ChecaPerfil
// supplies.
std::string MsgSaida(const char* REG) {
    return std::string("O Registro") + REG + ", não deve ser gerado em movimentações de saída, no %s, conforme ATO COTEPE 09/08";
}

std::string MsgEntradaSaida(const char* REG) {
    return std::string("O Registro") + REG +
           ", não deve ser gerado em movimentações de entrada nem saída, no %s , conforme ATO COTEPE 09/08";
}

// Leaves two "%s" open, so callers must pass two arguments; they give both profiles, as the rule
// depends on the direction of the operation and not on the profile.
std::string MsgOperacao(const char* REG, const char* Operacao) {
    return std::string("O Registro") + REG + ", não deve ser gerado em movimentações de " + Operacao +
           ", no %s e no %s, conforme ATO COTEPE 09/08";
}

// The five "%s" are filled in this order: number, series, date, model and key. The arguments in
// EscreveNotas have to keep to it.
const char* const kMsgChave =
    "(C-C100) Nota: %s\r\n         Série: %s\r\n         Emitida no dia: %s\r\n         Modelo: %s\r\n"
    "         ChaveNF: %s\r\n";

}  // namespace

// Declares a counter for each register that Escreve or WriteRegistroC100 counts, in the order of
// their codes. C001 and C990 are missing because they are counted as lines only.
TBloco_C::TBloco_C()
    : FRegistroC001(std::make_unique<TRegistroC001>()),
      FRegistroC990(std::make_unique<TRegistroC990>()),
      FContador({"C100", "C101", "C105", "C110", "C111", "C112", "C113", "C114", "C115", "C116",
                 "C120", "C130", "C140", "C141", "C160", "C165", "C170", "C171", "C172", "C173",
                 "C174", "C175", "C176", "C177", "C178", "C179", "C190", "C195", "C197", "C300",
                 "C310", "C320", "C321", "C350", "C370", "C390", "C400", "C405", "C410", "C420",
                 "C425", "C460", "C470", "C490", "C495", "C500", "C510", "C590", "C600", "C601",
                 "C610", "C690", "C700", "C790", "C791", "C800", "C850", "C860", "C890"}) {}

// Closes a spool that was filled but not copied to the file.
TBloco_C::~TBloco_C() { DescartaFatias(); }

// Also drops the spool: notes written ahead are no longer in the tree, so after this call nothing
// of them is left. Pointers to records from before are dead as well.
void TBloco_C::LimpaRegistros() {
    FRegistroC001 = std::make_unique<TRegistroC001>();
    FRegistroC990 = std::make_unique<TRegistroC990>();
    FContador.Zera();
    LimpaConteudo();
    DescartaFatias();
}

// --- Notes written ahead ----------------------------------------------------

bool TBloco_C::PodeFatiar() const {
    // The layout depends on DT_INI, so nothing can be written ahead before it is known. Lines
    // still waiting in the buffer also forbid it, as the buffer is about to be pointed at the
    // spool and they would land there.
    if (!Owner || Gravado || DT_INI == 0 || LinhasPendentes() != 0) return false;
    // WriteRegistroC001 copies the spool only for a block with data, so notes must not go there
    // while the flag says otherwise.
    if (FRegistroC001->IND_MOV != TBrioIndMov::imComDados) return false;
    // A check that aborts holds across the whole list: the notes must be written in one pass.
    const TChecksBloco_C* checks = Owner->ChecksBloco_C();
    // Returns false when a C100 check handler is bound; a missing component set counts as none.
    return !(checks && checks->OnCheckRegistroC100());
}

// Writes the notes held so far with the ordinary writer, by pointing the object's file name and
// buffer at the spool for the time being. The lists of the other registers stay as they are.
void TBloco_C::EscreveFatia() {
    if (!FFatias.Abre()) return;  // no spool: the notes stay in memory
    const std::string nome = NomeArquivo;
    const int buffer = LinhasBuffer();
    // Kept to tell how many lines this slice adds: the writer raises the same counter whether the
    // lines go to the file or to the spool.
    const int linhas = FRegistroC990->QTD_LIN_C;
    NomeArquivo = FFatias.Nome();
    SetLinhasBuffer(1000);
    try {
        WriteRegistroC100();
        WriteBuffer();
    } catch (...) {
        // Lines left in the buffer belong to the spool; they are dropped before the name is put
        // back, or they would go into the caller's file.
        LimpaConteudo();
        NomeArquivo = nome;
        SetLinhasBuffer(buffer);
        throw;
    }
    // On the normal way out too, the buffer is emptied before the caller's name and size return.
    LimpaConteudo();
    NomeArquivo = nome;
    SetLinhasBuffer(buffer);
    // The spool's lines count in C990 when they reach the file (the generation zeroes it first).
    FLinhasFatiadas += FRegistroC990->QTD_LIN_C - linhas;
    // With 0 lines before and 300 written, FLinhasFatiadas grows by 300 and the count returns to
    // 0. It has to: WriteRegistroC001 reads a count of 0 as "opening line not written yet".
    FRegistroC990->QTD_LIN_C = linhas;
    // WriteRegistroC100 emptied the list, so no note or item is waiting in memory.
    FPendentes = 0;
}

// Puts the spool into the output at the current point. What came before must reach the file first,
// as the copy goes straight to the file and bypasses the line buffer.
void TBloco_C::EmiteFatias() {
    if (!FFatias.Aberto()) return;
    WriteBuffer();  // what stands before the notes
    // The lines just written are removed from memory, so that the next flush does not write them
    // again.
    LimpaConteudo();
    DescarregaArquivo();
    // Takes the spool from its first byte to its full size, so slices written at different moments
    // come out in the order in which they were made.
    FFatias.CopiaPara(NomeArquivo, 0, FFatias.Tamanho());
    // Now the lines are in the file, and C990 may count them.
    FRegistroC990->QTD_LIN_C += FLinhasFatiadas;
    DescartaFatias();
}

// Resets the spool and both counts that go with it. Safe to reach with no slice written, as the
// destructor and LimpaRegistros do.
void TBloco_C::DescartaFatias() {
    FFatias.Fecha();
    FLinhasFatiadas = 0;
    FPendentes = 0;
}

// May write and free the earlier notes before it creates the new one. The caller must be done with
// them by then: pointers to an earlier C100 or to its children may be dead after this call. A
// FLimiteFatia of 0 turns this off.
TRegistroC100* TBloco_C::RegistroC100New() {
    // The notes before this one are complete: the place to write them ahead.
    if (FLimiteFatia > 0 && FPendentes >= FLimiteFatia && PodeFatiar()) EscreveFatia();
    // Notes and C170 items count alike: with a limit of 1000, 100 notes of 9 items each reach it,
    // and the next note triggers the writing.
    ++FPendentes;
    return FRegistroC001->RegistroC100.New();
}

// --- Creation ---------------------------------------------------------------

TRegistroC100* TBloco_C::UltimoC100(const char* Filho) const {
    // Gives the last note or throws an error that names the child register. C105 and C110 are
    // created through it, while the other children use Ultimo directly.
    const TRegistroC100List& lista = FRegistroC001->RegistroC100;
    if (lista.Count() == 0)
        throw EBrioSPEDFiscalException(std::string("O registro ") + Filho +
                                       " deve ser filho do registro C100, e não existe nenhum C100 pai!");
    return Ultimo(lista);
}

// Goes to the note created last; a child cannot be added to an earlier one through this method.
TRegistroC101* TBloco_C::RegistroC101New() { return Ultimo(FRegistroC001->RegistroC100)->RegistroC101.New(); }
TRegistroC105* TBloco_C::RegistroC105New() { return UltimoC100("C105")->RegistroC105.New(); }
TRegistroC110* TBloco_C::RegistroC110New() { return UltimoC100("C110")->RegistroC110.New(); }
// C111 to C116 hang on the last C110 of the last note. A new note starts without any C110, so one
// must be created before these.
TRegistroC111* TBloco_C::RegistroC111New() { return Ultimo(Ultimo(FRegistroC001->RegistroC100)->RegistroC110)->RegistroC111.New(); }
TRegistroC112* TBloco_C::RegistroC112New() { return Ultimo(Ultimo(FRegistroC001->RegistroC100)->RegistroC110)->RegistroC112.New(); }
TRegistroC113* TBloco_C::RegistroC113New() { return Ultimo(Ultimo(FRegistroC001->RegistroC100)->RegistroC110)->RegistroC113.New(); }
TRegistroC114* TBloco_C::RegistroC114New() { return Ultimo(Ultimo(FRegistroC001->RegistroC100)->RegistroC110)->RegistroC114.New(); }
TRegistroC115* TBloco_C::RegistroC115New() { return Ultimo(Ultimo(FRegistroC001->RegistroC100)->RegistroC110)->RegistroC115.New(); }
TRegistroC116* TBloco_C::RegistroC116New() { return Ultimo(Ultimo(FRegistroC001->RegistroC100)->RegistroC110)->RegistroC116.New(); }
TRegistroC120* TBloco_C::RegistroC120New() { return Ultimo(FRegistroC001->RegistroC100)->RegistroC120.New(); }
TRegistroC130* TBloco_C::RegistroC130New() { return Ultimo(FRegistroC001->RegistroC100)->RegistroC130.New(); }
TRegistroC140* TBloco_C::RegistroC140New() { return Ultimo(FRegistroC001->RegistroC100)->RegistroC140.New(); }
// Instalments belong to the last C140 of the last note.
TRegistroC141* TBloco_C::RegistroC141New() { return Ultimo(Ultimo(FRegistroC001->RegistroC100)->RegistroC140)->RegistroC141.New(); }
TRegistroC160* TBloco_C::RegistroC160New() { return Ultimo(FRegistroC001->RegistroC100)->RegistroC160.New(); }
TRegistroC165* TBloco_C::RegistroC165New() { return Ultimo(FRegistroC001->RegistroC100)->RegistroC165.New(); }
TRegistroC170* TBloco_C::RegistroC170New() {
    TRegistroC170* r = Ultimo(FRegistroC001->RegistroC100)->RegistroC170.New();
    // Items weigh on memory as notes do, so they count towards the limit. The slice itself is
    // written only when the next note is created, because this one is still being filled.
    ++FPendentes;
    return r;
}
// C171 to C179 hang on the last item of the last note, so an item's details have to be created
// before the next item.
TRegistroC171* TBloco_C::RegistroC171New() { return Ultimo(Ultimo(FRegistroC001->RegistroC100)->RegistroC170)->RegistroC171.New(); }
TRegistroC172* TBloco_C::RegistroC172New() { return Ultimo(Ultimo(FRegistroC001->RegistroC100)->RegistroC170)->RegistroC172.New(); }
TRegistroC173* TBloco_C::RegistroC173New() { return Ultimo(Ultimo(FRegistroC001->RegistroC100)->RegistroC170)->RegistroC173.New(); }
TRegistroC174* TBloco_C::RegistroC174New() { return Ultimo(Ultimo(FRegistroC001->RegistroC100)->RegistroC170)->RegistroC174.New(); }
TRegistroC175* TBloco_C::RegistroC175New() { return Ultimo(Ultimo(FRegistroC001->RegistroC100)->RegistroC170)->RegistroC175.New(); }
TRegistroC176* TBloco_C::RegistroC176New() { return Ultimo(Ultimo(FRegistroC001->RegistroC100)->RegistroC170)->RegistroC176.New(); }
TRegistroC177* TBloco_C::RegistroC177New() { return Ultimo(Ultimo(FRegistroC001->RegistroC100)->RegistroC170)->RegistroC177.New(); }
TRegistroC178* TBloco_C::RegistroC178New() { return Ultimo(Ultimo(FRegistroC001->RegistroC100)->RegistroC170)->RegistroC178.New(); }
TRegistroC179* TBloco_C::RegistroC179New() { return Ultimo(Ultimo(FRegistroC001->RegistroC100)->RegistroC170)->RegistroC179.New(); }
TRegistroC190* TBloco_C::RegistroC190New() { return Ultimo(FRegistroC001->RegistroC100)->RegistroC190.New(); }
TRegistroC195* TBloco_C::RegistroC195New() { return Ultimo(FRegistroC001->RegistroC100)->RegistroC195.New(); }
// Hangs on the last C195 of the note, not on the note itself.
TRegistroC197* TBloco_C::RegistroC197New() { return Ultimo(Ultimo(FRegistroC001->RegistroC100)->RegistroC195)->RegistroC197.New(); }
TRegistroC310* TBloco_C::RegistroC310New() { return Ultimo(FRegistroC001->RegistroC300)->RegistroC310.New(); }
TRegistroC320* TBloco_C::RegistroC320New() { return Ultimo(FRegistroC001->RegistroC300)->RegistroC320.New(); }
// The parent is C320, which is a child of C300 beside C310; creating a C310 in between does not
// change where this lands.
TRegistroC321* TBloco_C::RegistroC321New() { return Ultimo(Ultimo(FRegistroC001->RegistroC300)->RegistroC320)->RegistroC321.New(); }
TRegistroC370* TBloco_C::RegistroC370New() { return Ultimo(FRegistroC001->RegistroC350)->RegistroC370.New(); }
TRegistroC390* TBloco_C::RegistroC390New() { return Ultimo(FRegistroC001->RegistroC350)->RegistroC390.New(); }
TRegistroC405* TBloco_C::RegistroC405New() { return Ultimo(FRegistroC001->RegistroC400)->RegistroC405.New(); }
TRegistroC410* TBloco_C::RegistroC410New() { return Ultimo(Ultimo(FRegistroC001->RegistroC400)->RegistroC405)->RegistroC410.New(); }
TRegistroC420* TBloco_C::RegistroC420New() { return Ultimo(Ultimo(FRegistroC001->RegistroC400)->RegistroC405)->RegistroC420.New(); }
// Three levels of "last": C400, its C405, and the C420 of that day.
TRegistroC425* TBloco_C::RegistroC425New() {
    return Ultimo(Ultimo(Ultimo(FRegistroC001->RegistroC400)->RegistroC405)->RegistroC420)->RegistroC425.New();
}
TRegistroC460* TBloco_C::RegistroC460New() { return Ultimo(Ultimo(FRegistroC001->RegistroC400)->RegistroC405)->RegistroC460.New(); }
TRegistroC470* TBloco_C::registroC470New() {
    return Ultimo(Ultimo(Ultimo(FRegistroC001->RegistroC400)->RegistroC405)->RegistroC460)->RegistroC470.New();
}
// Direct child of C405, beside C420 and C460, so it may be created before or after them; the
// writer settles the order.
TRegistroC490* TBloco_C::RegistroC490New() { return Ultimo(Ultimo(FRegistroC001->RegistroC400)->RegistroC405)->RegistroC490.New(); }
TRegistroC510* TBloco_C::RegistroC510New() { return Ultimo(FRegistroC001->RegistroC500)->RegistroC510.New(); }
TRegistroC590* TBloco_C::RegistroC590New() { return Ultimo(FRegistroC001->RegistroC500)->RegistroC590.New(); }
TRegistroC601* TBloco_C::RegistroC601New() { return Ultimo(FRegistroC001->RegistroC600)->RegistroC601.New(); }
TRegistroC610* TBloco_C::RegistroC610New() { return Ultimo(FRegistroC001->RegistroC600)->RegistroC610.New(); }
TRegistroC690* TBloco_C::RegistroC690New() { return Ultimo(FRegistroC001->RegistroC600)->RegistroC690.New(); }
TRegistroC790* TBloco_C::RegistroC790New() { return Ultimo(FRegistroC001->RegistroC700)->RegistroC790.New(); }
TRegistroC791* TBloco_C::registroC791New() { return Ultimo(Ultimo(FRegistroC001->RegistroC700)->RegistroC790)->RegistroC791.New(); }
TRegistroC850* TBloco_C::RegistroC850New() { return Ultimo(FRegistroC001->RegistroC800)->RegistroC850.New(); }
TRegistroC890* TBloco_C::RegistroC890New() { return Ultimo(FRegistroC001->RegistroC860)->RegistroC890.New(); }

// --- Writing helpers --------------------------------------------------------

const TRegistro0000& TBloco_C::Registro0000() const {
    // Without a linked block 0 the default record is used, so the profile, state and version
    // checks then work on its default values.
    return Bloco_0 ? *Bloco_0->Registro0000() : kSemRegistro0000;
}

// Decimals come before width here, while LFill takes them the other way round: Valor(x, false, 2,
// 6) asks for two decimals and a width of 6.
std::string TBloco_C::Valor(Currency V, bool Nulo, int Decimais, int Tamanho) const {
    return LFill(V.ToDouble(), Tamanho, Decimais, Nulo);
}

// The order inside the braces is the order of the fields in the line, all in the default format of
// Valor.
std::string TBloco_C::Valores(std::initializer_list<Currency> V) const {
    std::string campos;
    for (Currency c : V) campos += Valor(c);
    return campos;
}

// The three fields that open most of the summary registers: tax code in 3 places, operation code
// in 4, and the rate with a width of 6.
std::string TBloco_C::Analitico(const std::string& CST_ICMS, const std::string& CFOP, Currency ALIQ_ICMS) const {
    return Texto(CST_ICMS, 3) + Texto(CFOP, 4) + Valor(ALIQ_ICMS, false, 2, 6);
}

// Lets a handler add text of its own before or after a register. A handler that leaves the text
// empty adds nothing, so one that only watches leaves no blank line.
void TBloco_C::AddEvento(const TWriteRegistroEvent& Evento) {
    if (!Evento) return;
    std::string texto;
    Evento(texto);
    if (!texto.empty()) Add(texto);
}

// The handler gets the finished line before it is added and may change it, which is why Linha
// comes by value. The register's own counter is not raised here; Escreve does that for the whole
// list.
void TBloco_C::AddLinha(std::string Linha, const TWriteRegistroEvent& Evento) {
    if (Evento) Evento(Linha);
    Add(std::move(Linha));
    ++FRegistroC990->QTD_LIN_C;
}

// Reports a register that the profile in 0000 must not have. An empty list or another profile
// passes in silence, so callers can call it without a test of their own. Check gets a plain false
// because the condition was settled above.
void TBloco_C::ChecaPerfil(int Quantos, TBrioIndPerfil Perfil, const std::string& Msg) const {
    if (Quantos == 0 || Registro0000().IND_PERFIL != Perfil) return;
    Check(false, Msg, {Perfil == TBrioIndPerfil::pfPerfilA ? "PerfilA" : "PerfilB"});
}

template <typename Lista, typename FLinha, typename FFilhos>
void TBloco_C::Escreve(const Lista& L, const char* REG, FLinha Linha, FFilhos Filhos,
                       const TWriteRegistroEvent& Evento) {
    if (L.Count() == 0) return;  // most child lists are empty
    // The shape of the Linha function picks the branch at compile time: one that takes a TLinhaTXT
    // fills it directly, as C170 and C190 do; one that takes only the record returns its text.
    if constexpr (std::is_invocable_v<FLinha, TLinhaTXT&, decltype(*L.Items(0))>) {
        // Lines built field after field in the builder's own buffer, and handed over from there.
        std::string linha;  // what went through the engine
        // One builder serves the whole list, so its buffer is reused from record to record.
        TLinhaTXT campos(*this, linha);
        const std::string_view reg(REG);
        for (int i = 0; i < L.Count(); ++i) {
            auto& r = *L.Items(i);
            // The records were filled long before and have left the cache: the next ones are
            // fetched while this one is written.
            if (i + 2 < L.Count()) PreBusca<sizeof(r)>(L.Items(i + 2));
            // Clears what the previous record left, and must come before the register code, which
            // is the first field.
            campos.Recomeca();
            campos.Texto(reg);
            Linha(campos, r);
            // A handler needs a string it may change, so only then is a copy made. The line is
            // counted once either way: AddLinha counts it here, the other branch counts it itself.
            if (Evento) {
                AddLinha(std::string(campos.Linha()), Evento);
            } else {
                Add(campos.Linha());
                ++FRegistroC990->QTD_LIN_C;
            }
            // Comes after the parent's line was added and before the next record, which gives the
            // depth-first order. It may use the same output, as the parent's line has already been
            // handed over.
            Filhos(r);
        }
    } else {
        for (int i = 0; i < L.Count(); ++i) {
            auto& r = *L.Items(i);
            // The register code is put in front here, so the Linha functions return only the
            // fields after it.
            AddLinha(LFill(std::string(REG)) + Linha(r), Evento);
            Filhos(r);
        }
    }
    // Added once the whole list is written, so an exception halfway leaves these records out of
    // the count. Nested lists add up: three notes with two C190 each give 6.
    if (L.Count() > 0) FContador[REG] += L.Count();
}

template <typename Lista, typename FLinha>
void TBloco_C::Escreve(const Lista& L, const char* REG, FLinha Linha) {
    // Short form for registers with neither children nor event.
    Escreve(L, REG, Linha, [](const auto&) {}, kSemEvento);
}

template <typename Lista, typename FLinha, typename FFilhos>
void TBloco_C::EscreveComEventos(const Lista& L, const char* REG, FLinha Linha, FFilhos Filhos,
                                 const TWriteRegistroEvent& Antes, const TWriteRegistroEvent& Cada,
                                 const TWriteRegistroEvent& Depois) {
    // The events before and after stand outside Escreve, so they also run when the list is empty:
    // a note without C120 still calls the C120 pair.
    AddEvento(Antes);
    Escreve(L, REG, Linha, Filhos, Cada);
    AddEvento(Depois);
}

// --- Block ------------------------------------------------------------------

void TBloco_C::WriteRegistroC001() {
    // Block C may be written in several passes; its opening line goes out once.
    if (FRegistroC990->QTD_LIN_C == 0) {
        // A line count of 0 is the sign that the block has not been opened, so nothing else may
        // raise it before this point.
        Add(LFill("C001") + Inteiro(Ord(FRegistroC001->IND_MOV)));
        FRegistroC990->QTD_LIN_C = 1;
    }
    // Without the data flag the block ends here, and records in the lists stay unwritten.
    if (FRegistroC001->IND_MOV != TBrioIndMov::imComDados) return;
    // The spooled notes were created before those still in memory, so they go first and the notes
    // keep the order of their creation.
    EmiteFatias();
    WriteRegistroC100();
    WriteRegistroC300();
    WriteRegistroC350();
    WriteRegistroC400();
    WriteRegistroC495();
    WriteRegistroC500();
    WriteRegistroC600();
    WriteRegistroC700();
    WriteRegistroC800();
    WriteRegistroC860();
}

// Raises the count before printing it, so the total includes this closing line.
void TBloco_C::WriteRegistroC990() {
    ++FRegistroC990->QTD_LIN_C;
    Add(LFill("C990") + Inteiro(FRegistroC990->QTD_LIN_C));
}

// --- Goods documents --------------------------------------------------------

void TBloco_C::WriteRegistroC100() {
    // Writes the notes in memory and empties the list. It serves both the final pass and the
    // slices sent to the spool.
    TRegistroC100List& lista = FRegistroC001->RegistroC100;
    // A copy of the check handler, taken once for the whole list.
    const TCheckRegistroEvent checa =
        Owner && Owner->ChecksBloco_C() ? Owner->ChecksBloco_C()->OnCheckRegistroC100() : TCheckRegistroEvent();
    // Counted apart from the list's size, since notes skipped by the check handler must not enter
    // the C100 count.
    int escritos = 0;
    // Each note is freed as soon as it is written; after a failure the list keeps the notes not
    // written yet (less those of the pieces after the failing one that the workers had written).
    struct TLiberados {
        TRegistroC100List& Lista;
        // Runs on the way out of an exception too, taking the slots of freed notes out of the list
        // so that no later pass meets them.
        ~TLiberados() { Lista.RemoveLiberados(); }
    } liberados{lista};
    // A check handler must see the notes one by one and in order, so it excludes the division into
    // pieces. When NotasEmPedacos returns false it has written nothing, and the single pass does
    // the work.
    if (checa || !NotasEmPedacos(lista, escritos)) EscreveNotas(lista, 0, lista.Count(), checa, escritos, true);
    FContador["C100"] += escritos;
    // Also removes notes that were skipped, so a second pass does not find them.
    lista.Clear();
}

// Writes the notes from De up to, but not including, Ate. Worker writers run it on ranges of the
// same list at the same time, so it must touch only notes inside its own range.
void TBloco_C::EscreveNotas(TRegistroC100List& Lista, int De, int Ate, const TCheckRegistroEvent& Checa,
                            int& Escritos, bool Libera) {
    // The period is the same for the whole block, so the layout choices are made once, ahead of
    // the loop.
    const bool frete2012 = Desde(DT_INI, 2012, 1, 1);
    const bool pgto2012 = Desde(DT_INI, 2012, 7, 1);
    bool abortar = false;
    std::string linha;  // what went through the engine
    TLinhaTXT campos(*this, linha);
    for (int i = De; i < Ate; ++i) {
        TRegistroC100& r = *Lista.Items(i);
        // The abort mark is kept from note to note: once the handler sets it, the notes after it
        // are skipped as well, unless a later call clears it again.
        if (Checa) Checa(r, abortar);
        if (abortar) continue;
        // The message and its date made only for a note that lacks its key.
        if (!(r.COD_MOD != "55" || r.COD_SIT == TBrioCodSit::sdDoctoNumInutilizada || !rtl::Trim(r.CHV_NFE).empty()))
            Check(false, kMsgChave,
                  {r.NUM_DOC, r.SER, rtl::FormatDateTime("dd/mm/yyyy", r.DT_DOC), r.COD_MOD, r.CHV_NFE});
        // Cancelled, denied and voided notes go out without dates, freight, payment and amounts.
        // The check above comes first because its message needs the issue date that is cleared
        // here.
        const bool st = SemValores(r.COD_SIT);
        if (st) {
            // Changes the caller's record itself and not a copy; the note is about to be written
            // and freed.
            r.DT_DOC = 0;
            r.DT_E_S = 0;
            r.IND_FRT = TBrioIndFrt::tfNenhum;
            r.IND_PGTO = TBrioIndPgto::tpNenhum;
        }
        // Model "65" passes the null flag for the substitution and IPI amounts even when the note
        // is valid.
        const bool nfce = r.COD_MOD == "65";
        // The note's line built field after field, its dates made by the engine.
        campos.Recomeca();
        campos.Texto(std::string_view("C100"));
        campos.Inteiro(Ord(r.IND_OPER));
        campos.Inteiro(Ord(r.IND_EMIT));
        campos.Texto(r.COD_PART);
        campos.Texto(r.COD_MOD);
        campos.Texto(CodSitToStr(r.COD_SIT));
        campos.Texto(r.SER);
        campos.Texto(r.NUM_DOC);
        campos.Texto(r.CHV_NFE);
        // Pronto takes a field that is already formatted, so the date is made by Data and put in
        // as it is.
        campos.Pronto(Data(r.DT_DOC));
        campos.Pronto(Data(r.DT_E_S));
        campos.Valor(r.VL_DOC, st);
        campos.Texto(IndPgtoToStr(r.IND_PGTO, pgto2012));
        campos.Valor(r.VL_DESC, st);
        campos.Valor(r.VL_ABAT_NT, st);
        campos.Valor(r.VL_MERC, st);
        // The freight codes changed in January 2012, half a year before the payment codes, hence
        // two separate switches.
        campos.Texto(frete2012 ? IndFrtToStr(r.IND_FRT) : IndFrtAntigoToStr(r.IND_FRT));
        for (Currency v : {r.VL_FRT, r.VL_SEG, r.VL_OUT_DA, r.VL_BC_ICMS, r.VL_ICMS}) campos.Valor(v, st);
        for (Currency v : {r.VL_BC_ICMS_ST, r.VL_ICMS_ST, r.VL_IPI}) campos.Valor(v, st || nfce);
        // These four pass the null flag for every note, whatever its state or model.
        for (Currency v : {r.VL_PIS, r.VL_COFINS, r.VL_PIS_ST, r.VL_COFINS_ST}) campos.Valor(v, true);
        Add(campos.Linha());
        ++FRegistroC990->QTD_LIN_C;
        // Children come after the note's own line and before Libera, which gives up the record
        // they are read from.
        WriteFilhosC100(r);
        ++Escritos;
        // Freeing during the loop keeps memory from holding both the records and their text.
        // Positions must not move here, as the loop and other workers go on by index; the empty
        // slots are removed later, by RemoveLiberados.
        if (Libera) Lista.Libera(i);
    }
}

// Tries to write the notes on several threads. Returns false before writing anything when this is
// not allowed or not worthwhile, and the caller then makes a single pass. On success the result
// has the same lines in the same order.
bool TBloco_C::NotasEmPedacos(TRegistroC100List& Lista, int& Escritos) {
    // Only where nothing of the caller's runs while the notes are written, and none of it in
    // their order: no error event, no write event of the notes' registers.
    if (OnError || Trabalhadores() < 2) return false;
    // Without a component there are no handlers to look for. A new event on a child of C100 has to
    // be added to this list, or it would run on worker threads.
    if (const TEventsBloco_C* e = Owner ? Owner->EventsBloco_C() : nullptr) {
        for (const TWriteRegistroEvent* ev :
             {&e->OnBeforeWriteRegistroC111(), &e->OnWriteRegistroC111(), &e->OnAfterWriteRegistroC111(),
              &e->OnBeforeWriteRegistroC120(), &e->OnWriteRegistroC120(), &e->OnAfterWriteRegistroC120(),
              &e->OnBeforeWriteRegistroC170(), &e->OnWriteRegistroC170(), &e->OnAfterWriteRegistroC170()})
            if (*ev) return false;
    }
    // Pieces of whole notes, of about as many notes and items as a piece holds.
    const size_t porPedaco = RegistrosPorPedaco();
    // Piece p goes from cortes[p] to cortes[p + 1]. With 100 records per piece and five notes of
    // 60 items each, a note weighs 61, the second reaches 122 and closes a piece: the cuts are 0,
    // 2, 4, 5.
    std::vector<int> cortes{0};
    size_t registros = 0;
    for (int i = 0; i < Lista.Count(); ++i) {
        // The note itself counts as 1, so notes without items also fill a piece in the end.
        registros += 1 + static_cast<size_t>(Lista.Items(i)->RegistroC170.Count());
        if (registros >= porPedaco) {
            cortes.push_back(i + 1);
            registros = 0;
        }
    }
    // Closes the last piece unless a cut already fell on the end, which avoids an empty one. An
    // empty list keeps the single cut 0 and gives no pieces.
    if (cortes.back() != Lista.Count()) cortes.push_back(Lista.Count());
    const size_t pedacos = cortes.size() - 1;
    // A single piece gains nothing from a second writer.
    if (pedacos < 2) return false;
    // Each piece is written by a writer of its own, set up as this one, which frees each note
    // once written, while it is at hand, as one pass does. Should a piece fail, what it wrote
    // before the failure comes here at its turn, then the failure: the lines, counts and notes
    // freed as one pass leaves them, but for the notes of the pieces after it already written.
    struct TPedaco {
        std::unique_ptr<TBloco_C> Escritor;
        int Escritos = 0;
        // Keeps a worker's exception until its piece has its turn, so that the lines ahead of it
        // go out first.
        std::exception_ptr Erro;
    };
    // Sized before the work starts and not resized after, so each worker can use its own element
    // without a lock.
    std::vector<TPedaco> feitos(pedacos);
    std::mutex m;
    // Shared between the workers and the collecting step, so it is used only under the mutex m.
    std::vector<std::unique_ptr<TBloco_C>> livres;  // writers whose piece was taken, buffers kept
    // The first function does the work of a piece; the second takes the finished pieces by
    // ascending number, which keeps the notes in order.
    sped::EmOrdem(
        pedacos,
        [&](size_t p) {
            TPedaco& pedaco = feitos[p];
            {
                // Held only while a writer is taken from the pool, not while the piece is written.
                std::lock_guard<std::mutex> l(m);
                if (!livres.empty()) {
                    pedaco.Escritor = std::move(livres.back());
                    livres.pop_back();
                }
            }
            if (!pedaco.Escritor) {
                // The settings that shape a line must be equal to those of this object, or the
                // pieces would be formatted differently. A new setting of that kind needs copying
                // here. OnError is left out, as it is empty whenever this point is reached.
                auto w = std::make_unique<TBloco_C>();
                w->Bloco_0 = Bloco_0;
                w->Owner = Owner;
                w->DT_INI = DT_INI;
                w->DT_FIN = DT_FIN;
                w->Delimitador = Delimitador;
                w->TrimString = TrimString;
                w->CurMascara = CurMascara;
                pedaco.Escritor = std::move(w);
            }
            try {
                // Passes no check handler, since none is bound on this path. The ranges of the
                // pieces do not overlap, so no two workers handle the same note.
                pedaco.Escritor->EscreveNotas(Lista, cortes[p], cortes[p + 1], {}, pedaco.Escritos, true);
            } catch (...) {
                pedaco.Erro = std::current_exception();
            }
        },
        [&](size_t p) {
            TPedaco& pedaco = feitos[p];
            TBloco_C& w = *pedaco.Escritor;
            // Lines, register counts and line total are taken over together, also for a piece that
            // failed, before its error is thrown again.
            AcrescentaLinhas(w);
            FContador.Soma(w.FContador);
            FRegistroC990->QTD_LIN_C += w.FRegistroC990->QTD_LIN_C;
            Escritos += pedaco.Escritos;
            if (pedaco.Erro) std::rethrow_exception(pedaco.Erro);
            // The writer goes back to the pool, so its counts must return to zero; otherwise the
            // next piece it writes would add these a second time.
            w.FContador.Zera();
            w.FRegistroC990->QTD_LIN_C = 0;
            std::lock_guard<std::mutex> l(m);
            livres.push_back(std::move(pedaco.Escritor));
        });
    return true;
}

// Writes everything below one note, in ascending register order. It takes the note as const and
// changes only the output and the counters, so it can run on a worker's own writer.
void TBloco_C::WriteFilhosC100(const TRegistroC100& Pai) {
    Escreve(Pai.RegistroC101, "C101", [&](const TRegistroC101& r) {
        return Valores({r.VL_FCP_UF_DEST, r.VL_ICMS_UF_DEST, r.VL_ICMS_UF_REM});
    });
    Escreve(Pai.RegistroC105, "C105", [&](const TRegistroC105& r) {
        // Runs before the line is built, so if Check throws, no C105 line is left behind for the
        // unknown state.
        Check(ValidarUF(r.UF), "(C-C105) UF DESTINO: A UF \"%s\" informada é inválida!", {r.UF});
        return Texto(IndOperSTToStr(r.OPER)) + Texto(r.UF);
    });
    WriteRegistroC110(Pai);

    // The direction of the note decides which children fit: C120 only on entries; C130, C160 and
    // C165 only on exits. Each case is reported once per note, and where Check returns, the
    // records are written all the same.
    const bool entrada = Pai.IND_OPER == TBrioIndOper::tpEntradaAquisicao;
    if (Pai.RegistroC120.Count() > 0 && !entrada) Check(false, MsgOperacao("C120", "saída"), {"PerfilA", "PerfilB"});
    EscreveComEventos(
        Pai.RegistroC120, "C120",
        [&](const TRegistroC120& r) {
            return Inteiro(Ord(r.COD_DOC_IMP)) + Texto(r.NUM_DOC__IMP) + Valores({r.PIS_IMP, r.COFINS_IMP}) +
                   Texto(r.NUM_ACDRAW);
        },
        [](const TRegistroC120&) {}, Evento(Owner, &TEventsBloco_C::OnBeforeWriteRegistroC120),
        Evento(Owner, &TEventsBloco_C::OnWriteRegistroC120), Evento(Owner, &TEventsBloco_C::OnAfterWriteRegistroC120));

    if (Pai.RegistroC130.Count() > 0 && entrada) Check(false, MsgOperacao("C130", "entrada"), {"PerfilA", "PerfilB"});
    Escreve(Pai.RegistroC130, "C130", [&](const TRegistroC130& r) {
        return Valores({r.VL_SERV_NT, r.VL_BC_ISSQN, r.VL_ISSQN, r.VL_BC_IRRF, r.VL_IRRF, r.VL_BC_PREV, r.VL_PREV});
    });
    Escreve(
        Pai.RegistroC140, "C140",
        [&](const TRegistroC140& r) {
            // The number of instalments takes a width of 2. It is the caller's figure and is not
            // compared with the C141 records below.
            return Inteiro(Ord(r.IND_EMIT)) + Texto(TipoTituloToStr(r.IND_TIT)) + Texto(r.DESC_TIT) +
                   Texto(r.NUM_TIT) + Inteiro(r.QTD_PARC, 2) + Valor(r.VL_TIT);
        },
        [&](const TRegistroC140& p) {
            // Written from inside the parent's visit, so the instalments follow their own C140 and
            // not the last one.
            Escreve(p.RegistroC141, "C141", [&](const TRegistroC141& r) {
                return Texto(r.NUM_PARC) + Data(r.DT_VCTO) + Valor(r.VL_PARC);
            });
        },
        kSemEvento);
    // Tested on the size of the list before any line of it is built.
    if (Pai.RegistroC160.Count() > 0 && entrada) Check(false, MsgOperacao("C160", "entrada"), {"PerfilA", "PerfilB"});
    Escreve(Pai.RegistroC160, "C160", [&](const TRegistroC160& r) {
        return Texto(r.COD_PART) + Texto(r.VEIC_ID) + Inteiro(r.QTD_VOL) + Valores({r.PESO_BRT, r.PESO_LIQ}) +
               Texto(r.UF_ID);
    });
    if (Pai.RegistroC165.Count() > 0 && entrada) Check(false, MsgOperacao("C165", "entrada"), {"PerfilA", "PerfilB"});
    Escreve(Pai.RegistroC165, "C165", [&](const TRegistroC165& r) {
        return Texto(r.COD_PART) + Texto(r.VEIC_ID) + Texto(r.COD_AUT) + Texto(r.NR_PASSE) + Texto(r.HORA) +
               Texto(r.TEMPER) + Inteiro(r.QTD_VOL) + Valores({r.PESO_BRT, r.PESO_LIQ}) + Texto(r.NOM_MOT) +
               Texto(r.CPF) + Texto(r.UF_ID);
    });
    WriteRegistroC170(Pai);
    // Uses the builder form of the line function, which saves putting together a string for each
    // field.
    Escreve(Pai.RegistroC190, "C190", [&](TLinhaTXT& l, const TRegistroC190& r) {
        l.Texto(r.CST_ICMS, 3);
        l.Texto(r.CFOP, 4);
        l.Pronto(Valor(r.ALIQ_ICMS, false, 2, 6));  // of a width when there is no mask
        for (Currency v : {r.VL_OPR, r.VL_BC_ICMS, r.VL_ICMS, r.VL_BC_ICMS_ST, r.VL_ICMS_ST, r.VL_RED_BC, r.VL_IPI})
            l.Valor(v);
        l.Texto(r.COD_OBS);
    });
    // The children function gets the C195 just written, so the C197 adjustments stand right under
    // their observation.
    Escreve(
        Pai.RegistroC195, "C195", [&](const TRegistroC195& r) { return Texto(r.COD_OBS) + Texto(r.TXT_COMPL); },
        [&](const TRegistroC195& p) {
            Escreve(p.RegistroC197, "C197", [&](const TRegistroC197& r) {
                return Texto(r.COD_AJ) + Texto(r.DESCR_COMPL_AJ) + Texto(r.COD_ITEM) + Valor(r.VL_BC_ICMS) +
                       Valor(r.ALIQ_ICMS, false, 2, 6) + Valores({r.VL_ICMS, r.VL_OUTROS});
            });
        },
        kSemEvento);
}

void TBloco_C::WriteRegistroC110(const TRegistroC100& Pai) {
    // The field with the document key exists only from this layout version on; earlier ones must
    // not have an extra field at the end of C113. Read once here for all the C113 of the note.
    const bool comChave = Registro0000().COD_VER >= TBrioCodVer::vlVersao110;
    Escreve(
        Pai.RegistroC110, "C110", [&](const TRegistroC110& r) { return Texto(r.COD_INF) + Texto(r.TXT_COMPL); },
        [&](const TRegistroC110& p) {
            // Its events run once for each C110 of the note, with or without C111 records in it.
            EscreveComEventos(
                p.RegistroC111, "C111",
                [&](const TRegistroC111& r) { return Texto(r.NUM_PROC) + Inteiro(IndProc(r.IND_PROC)); },
                [](const TRegistroC111&) {}, Evento(Owner, &TEventsBloco_C::OnBeforeWriteRegistroC111),
                Evento(Owner, &TEventsBloco_C::OnWriteRegistroC111),
                Evento(Owner, &TEventsBloco_C::OnAfterWriteRegistroC111));
            Escreve(p.RegistroC112, "C112", [&](const TRegistroC112& r) {
                return Inteiro(Ord(r.COD_DA)) + Texto(r.UF) + Texto(r.NUM_DA) + Texto(r.COD_AUT) + Valor(r.VL_DA) +
                       Data(r.DT_VCTO) + Data(r.DT_PGTO);
            });
            // Built in a variable and not returned at once, because the last field depends on the
            // layout version.
            Escreve(p.RegistroC113, "C113", [&](const TRegistroC113& r) {
                std::string linha = Inteiro(Ord(r.IND_OPER)) + Inteiro(Ord(r.IND_EMIT)) + Texto(r.COD_PART) +
                                    Texto(r.COD_MOD) + Texto(r.SER) + Texto(r.SUB) + Texto(r.NUM_DOC) +
                                    Data(r.DT_DOC);
                if (comChave) linha += Texto(r.CHV_DOCe);
                return linha;
            });
            Escreve(p.RegistroC114, "C114", [&](const TRegistroC114& r) {
                return Texto(r.COD_MOD) + Texto(r.ECF_FAB) + Texto(r.ECF_CX) + Texto(r.NUM_DOC) + Data(r.DT_DOC);
            });
            Escreve(p.RegistroC115, "C115", [&](const TRegistroC115& r) {
                return Texto(TipoTransporteToStr(r.IND_CARGA)) + Texto(r.CNPJ_COL) + Texto(r.IE_COL) +
                       Texto(r.CPF_COL) + Texto(r.COD_MUN_COL) + Texto(r.CNPJ_ENTG) + Texto(r.IE_ENTG) +
                       Texto(r.CPF_ENTG) + Texto(r.COD_MUN_ENTG);
            });
            Escreve(p.RegistroC116, "C116", [&](const TRegistroC116& r) {
                return Texto(r.COD_MOD) + Texto(r.NR_SAT) + Texto(r.CHV_CFE) + Texto(r.NUM_CFE) + Data(r.DT_DOC);
            });
        },
        kSemEvento);
}

void TBloco_C::WriteRegistroC170(const TRegistroC100& Pai) {
    // The percentage rates have four decimals from 2012 on and two before. The masks are prepared
    // once per note and shared by its items.
    const TMascaraTXT mascaraPerc(Desde(DT_INI, 2012, 1, 1) ? "#0.0000" : "#0.00");
    const TMascaraTXT kQtd("#0.00000"), kQuant("#0.000"), kAliqR("#0.0000");
    // Static and constant, so writers on several threads can share it.
    static const std::string kBranco = " ";
    // One line per item of every note: its fields go straight into the line (the field list
    // inlined into both ways of writing it).
    auto linha = [&](TLinhaTXT& campos, const TRegistroC170& r) {
        // Campos calls this function with one of two kinds of writer as l, so the field list
        // exists only once. What is used on l must be available in both.
        campos.Campos([&](auto& l) __attribute__((always_inline)) {
            l.Texto(r.NUM_ITEM);
            l.Texto(r.COD_ITEM);
            l.Texto(r.DESCR_COMPL);
            // Item quantities have five decimals here, against three in the other quantities of
            // the block.
            l.Numero(r.QTD, kQtd);
            l.Texto(r.UNID);
            l.Valor(r.VL_ITEM);
            l.Valor(r.VL_DESC);
            l.Inteiro(Ord(r.IND_MOV));
            l.Texto(r.CST_ICMS, 3);
            l.Texto(r.CFOP, 4);
            l.Texto(r.COD_NAT);
            // Each amount named: a list of them would be copied again for each way of writing.
            l.Valor(r.VL_BC_ICMS);
            l.Valor(r.ALIQ_ICMS);
            l.Valor(r.VL_ICMS);
            l.Valor(r.VL_BC_ICMS_ST);
            l.Valor(r.ALIQ_ST);
            l.Valor(r.VL_ICMS_ST);
            // An unset IPI period goes out as one blank and not as the ordinal of iaNenhum.
            if (r.IND_APUR == TBrioApuracaoIPI::iaNenhum) l.Texto(kBranco);
            else l.Inteiro(Ord(r.IND_APUR));
            l.Texto(r.CST_IPI, 2, true);
            l.Texto(r.COD_ENQ);
            l.Valor(r.VL_BC_IPI);
            l.Valor(r.ALIQ_IPI);
            l.Valor(r.VL_IPI);
            // From here to VL_COFINS the PIS and COFINS fields pass the null flag, unlike the ICMS
            // and IPI amounts before them.
            l.Texto(r.CST_PIS, 2, true);
            l.Valor(r.VL_BC_PIS, true);
            // Each contribution can be given by percentage or by quantity, so both pairs of base
            // and rate are put out side by side: the percentage in the mask of the period, the
            // rate per quantity with four decimals.
            l.Numero(r.ALIQ_PIS_PERC, mascaraPerc, true);
            l.Numero(r.QUANT_BC_PIS, kQuant, true);
            l.Numero(r.ALIQ_PIS_R, kAliqR, true);
            l.Valor(r.VL_PIS, true);
            l.Texto(r.CST_COFINS, 2, true);
            l.Valor(r.VL_BC_COFINS, true);
            l.Numero(r.ALIQ_COFINS_PERC, mascaraPerc, true);
            l.Numero(r.QUANT_BC_COFINS, kQuant, true);
            l.Numero(r.ALIQ_COFINS_R, kAliqR, true);
            l.Valor(r.VL_COFINS, true);
            l.Texto(r.COD_CTA);
        });
    };
    // Called for each item after its line was added.
    auto filhos = [&](const TRegistroC170& p) {
        // An item seldom has children: one look at all the lists.
        if (p.RegistroC171.Count() + p.RegistroC172.Count() + p.RegistroC173.Count() + p.RegistroC174.Count() +
                p.RegistroC175.Count() + p.RegistroC176.Count() + p.RegistroC177.Count() + p.RegistroC178.Count() +
                p.RegistroC179.Count() ==
            0)
            return;
        // The lists follow in register order. Each Escreve returns at once on an empty list, so an
        // item with a single detail costs little more.
        Escreve(p.RegistroC171, "C171",
                [&](const TRegistroC171& r) { return Texto(r.NUM_TANQUE, 3) + DFill(r.QTDE, 3); });
        Escreve(p.RegistroC172, "C172",
                [&](const TRegistroC172& r) { return Valores({r.VL_BC_ISSQN, r.ALIQ_ISSQN, r.VL_ISSQN}); });
        Escreve(p.RegistroC173, "C173", [&](const TRegistroC173& r) {
            return Texto(r.LOTE_MED) + DFill(r.QTD_ITEM, 3) + Data(r.DT_FAB) + Data(r.DT_VAL) +
                   Inteiro(Ord(r.IND_MED)) + Inteiro(Ord(r.TP_PROD)) + Valor(r.VL_TAB_MAX);
        });
        Escreve(p.RegistroC174, "C174", [&](const TRegistroC174& r) {
            return Inteiro(Ord(r.IND_ARM)) + Texto(r.NUM_ARM) + Texto(r.DESCR_COMPL);
        });
        Escreve(p.RegistroC175, "C175", [&](const TRegistroC175& r) {
            return Texto(IndVeicOperToStr(r.IND_VEIC_OPER)) + Texto(r.CNPJ) + Texto(r.UF) + Texto(r.CHASSI_VEIC);
        });
        Escreve(p.RegistroC176, "C176", [&](const TRegistroC176& r) {
            return Texto(r.COD_MOD_ULT_E) + Texto(r.NUM_DOC_ULT_E) + Texto(r.SER_ULT_E) + Data(r.DT_ULT_E) +
                   Texto(r.COD_PART_ULT_E) + DFill(r.QUANT_ULT_E, 3) + DFill(r.VL_UNIT_ULT_E, 3) +
                   DFill(r.VL_UNIT_BC_ST, 3);
        });
        // The number of seals is a Currency but a whole count, so it is written with no decimals.
        Escreve(p.RegistroC177, "C177",
                [&](const TRegistroC177& r) { return Texto(r.COD_SELO_IPI) + Valor(r.QT_SELO_IPI, false, 0); });
        Escreve(p.RegistroC178, "C178", [&](const TRegistroC178& r) {
            return Texto(r.CL_ENQ) + Valor(r.VL_UNID) + DFill(r.QUANT_PAD, 3);
        });
        Escreve(p.RegistroC179, "C179", [&](const TRegistroC179& r) {
            return Valores({r.BC_ST_ORIG_DEST, r.ICMS_ST_REP, r.ICMS_ST_COMPL, r.BC_RET, r.ICMS_RET});
        });
    };
    // Each register event is fetched as a copy for this note, so a handler bound anew while the
    // items are written takes effect from the next note on.
    EscreveComEventos(Pai.RegistroC170, "C170", linha, filhos,
                      Evento(Owner, &TEventsBloco_C::OnBeforeWriteRegistroC170),
                      Evento(Owner, &TEventsBloco_C::OnWriteRegistroC170),
                      Evento(Owner, &TEventsBloco_C::OnAfterWriteRegistroC170));
}

// --- Model-2 notes and fiscal printers --------------------------------------

void TBloco_C::WriteRegistroC300() {
    TRegistroC300List& lista = FRegistroC001->RegistroC300;
    const TBrioIndPerfil A = TBrioIndPerfil::pfPerfilA;
    // Asked once for the whole list before its first line, so if Check throws, nothing of C300 is
    // written.
    ChecaPerfil(lista.Count(), A, MsgSaida("C300"));
    Escreve(
        lista, "C300",
        [&](const TRegistroC300& r) {
            return Texto(r.COD_MOD, 2) + Texto(r.SER) + Texto(r.SUB) + Texto(r.NUM_DOC_INI) + Texto(r.NUM_DOC_FIN) +
                   Data(r.DT_DOC) + Valores({r.VL_DOC, r.VL_PIS, r.VL_COFINS}) + Texto(r.COD_CTA);
        },
        [&](const TRegistroC300& p) {
            // Child lists are tested per parent, just before they are written; the lines of the
            // parent are already out by then.
            ChecaPerfil(p.RegistroC310.Count(), A, MsgSaida("C310"));
            Escreve(p.RegistroC310, "C310", [&](const TRegistroC310& r) { return Texto(r.NUM_DOC_CANC); });
            ChecaPerfil(p.RegistroC320.Count(), A, MsgSaida("C320"));
            Escreve(
                p.RegistroC320, "C320",
                [&](const TRegistroC320& r) {
                    return Analitico(r.CST_ICMS, r.CFOP, r.ALIQ_ICMS) +
                           Valores({r.VL_OPR, r.VL_BC_ICMS, r.VL_ICMS, r.VL_RED_BC}) + Texto(r.COD_OBS);
                },
                [&](const TRegistroC320& c) {
                    // Two levels down the same profile rule applies again, with the register's own
                    // name in the message.
                    ChecaPerfil(c.RegistroC321.Count(), A, MsgSaida("C321"));
                    Escreve(c.RegistroC321, "C321", [&](const TRegistroC321& r) {
                        return Texto(r.COD_ITEM) + DFill(r.QTD, 3) + Texto(r.UNID) +
                               Valores({r.VL_ITEM, r.VL_DESC, r.VL_BC_ICMS, r.VL_ICMS, r.VL_PIS, r.VL_COFINS});
                    });
                },
                kSemEvento);
        },
        kSemEvento);
    // The block may be written in several passes, so what has been written must leave the list, or
    // the next pass would repeat it.
    lista.Clear();
}

void TBloco_C::WriteRegistroC350() {
    TRegistroC350List& lista = FRegistroC001->RegistroC350;
    // The reverse of C300: these single documents are the ones that profile B must not have.
    const TBrioIndPerfil B = TBrioIndPerfil::pfPerfilB;
    ChecaPerfil(lista.Count(), B, MsgSaida("C350"));
    Escreve(
        lista, "C350",
        [&](const TRegistroC350& r) {
            return Texto(r.SER) + Texto(r.SUB_SER) + Texto(r.NUM_DOC) + Data(r.DT_DOC) + Texto(r.CNPJ_CPF) +
                   Valores({r.VL_MERC, r.VL_DOC, r.VL_DESC, r.VL_PIS, r.VL_COFINS}) + Texto(r.COD_CTA);
        },
        [&](const TRegistroC350& p) {
            ChecaPerfil(p.RegistroC370.Count(), B, MsgSaida("C370"));
            Escreve(p.RegistroC370, "C370", [&](const TRegistroC370& r) {
                // Item amounts take three decimals here, not the default of Valor.
                return Texto(r.NUM_ITEM, 3) + Texto(r.COD_ITEM) + DFill(r.QTD, 3) + Texto(r.UNID) +
                       Valor(r.VL_ITEM, false, 3) + Valor(r.VL_DESC, false, 3);
            });
            ChecaPerfil(p.RegistroC390.Count(), B, MsgSaida("C390"));
            Escreve(p.RegistroC390, "C390", [&](const TRegistroC390& r) {
                return Texto(r.CST_ICMS, 3) + Texto(r.CFOP, 4) + Valor(r.ALIQ_ICMS) +
                       Valores({r.VL_OPR, r.VL_BC_ICMS, r.VL_ICMS, r.VL_RED_BC}) + Texto(r.COD_OBS);
            });
        },
        kSemEvento);
    lista.Clear();
}

// Fiscal printers, with their daily records below. No profile rule applies at this level; it
// starts further down, at C425 and C460.
void TBloco_C::WriteRegistroC400() {
    TRegistroC400List& lista = FRegistroC001->RegistroC400;
    Escreve(
        lista, "C400",
        [&](const TRegistroC400& r) {
            return Texto(r.COD_MOD) + Texto(r.ECF_MOD) + Texto(r.ECF_FAB) + Texto(r.ECF_CX);
        },
        [&](const TRegistroC400& p) { WriteRegistroC405(p); }, kSemEvento);
    lista.Clear();
}

void TBloco_C::WriteRegistroC405(const TRegistroC400& Pai) {
    // The counter of the last document has nine places from October 2013 on and six before. C460
    // makes the same change for its document number, so both must move together.
    const int coo = Desde(DT_INI, 2013, 10, 1) ? 9 : 6;
    Escreve(
        Pai.RegistroC405, "C405",
        [&](const TRegistroC405& r) {
            return Data(r.DT_DOC) + Inteiro(r.CRO, 3) + Inteiro(r.CRZ, 6) + Inteiro(r.NUM_COO_FIN, coo) +
                   Valores({r.GT_FIN, r.VL_BRT});
        },
        [&](const TRegistroC405& p) {
            // Below each day the order is C410, the totals C420 with their items, the documents
            // C460 with theirs, and last the summary C490.
            Escreve(p.RegistroC410, "C410",
                    [&](const TRegistroC410& r) { return Valores({r.VL_PIS, r.VL_COFINS}); });
            WriteRegistroC420(p);
            WriteRegistroC460(p);
            Escreve(p.RegistroC490, "C490", [&](const TRegistroC490& r) {
                return Analitico(r.CST_ICMS, r.CFOP, r.ALIQ_ICMS) + Valores({r.VL_OPR, r.VL_BC_ICMS, r.VL_ICMS}) +
                       Texto(r.COD_OBS);
            });
        },
        kSemEvento);
}

void TBloco_C::WriteRegistroC420(const TRegistroC405& Pai) {
    Escreve(
        Pai.RegistroC420, "C420",
        [&](const TRegistroC420& r) {
            // NR_TOT has a width of 2 and passes the null flag, as not every totalizer carries a
            // number.
            return Texto(r.COD_TOT_PAR) + Valor(r.VLR_ACUM_TOT) + Inteiro(r.NR_TOT, 2, true) + Texto(r.DESCR_NR_TOT);
        },
        [&](const TRegistroC420& p) {
            ChecaPerfil(p.RegistroC425.Count(), TBrioIndPerfil::pfPerfilA, MsgSaida("C425"));
            Escreve(p.RegistroC425, "C425", [&](const TRegistroC425& r) {
                // Each item must be known in register 0200, so block 0 has to be filled before
                // this runs. Without a linked Bloco_0 the condition is false as well, and the item
                // is reported.
                Check(Bloco_0 && Bloco_0->Registro0001()->Registro0200.LocalizaRegistro(r.COD_ITEM),
                      "(C-C425) ITENS: O código do item \"%s\" não existe no registro 0200!", {r.COD_ITEM});
                return Texto(r.COD_ITEM) + DFill(r.QTD, 3) + Texto(r.UNID) +
                       Valores({r.VL_ITEM, r.VL_PIS, r.VL_COFINS});
            });
        },
        kSemEvento);
}

void TBloco_C::WriteRegistroC460(const TRegistroC405& Pai) {
    const TBrioIndPerfil B = TBrioIndPerfil::pfPerfilB;
    // Follows the same date as the counter in C405: nine places from 1 October 2013, six before.
    const int num = Desde(DT_INI, 2013, 10, 1) ? 9 : 6;
    ChecaPerfil(Pai.RegistroC460.Count(), B, MsgSaida("C460"));
    Escreve(
        Pai.RegistroC460, "C460",
        [&](const TRegistroC460& r) {
            return Texto(r.COD_MOD) + Texto(CodSitToStr(r.COD_SIT)) + Texto(r.NUM_DOC, num) + Data(r.DT_DOC) +
                   Valor(r.VL_DOC, true) + Valor(r.VL_PIS, true) + Valor(r.VL_COFINS, true) + Texto(r.CPF_CNPJ) +
                   Texto(r.NOM_ADQ);
        },
        [&](const TRegistroC460& p) {
            ChecaPerfil(p.RegistroC470.Count(), B, MsgSaida("C470"));
            // C470 has the full set of events, before, for each line and after, while its parent
            // C460 has only the one for the line.
            EscreveComEventos(
                p.RegistroC470, "C470",
                [&](const TRegistroC470& r) {
                    return Texto(r.COD_ITEM) + DFill(r.QTD, 3) + DFill(r.QTD_CANC, 3) + Texto(r.UNID) +
                           Valor(r.VL_ITEM) + Analitico(r.CST_ICMS, r.CFOP, r.ALIQ_ICMS) +
                           Valores({r.VL_PIS, r.VL_COFINS});
                },
                [](const TRegistroC470&) {}, Evento(Owner, &TEventsBloco_C::OnBeforeWriteRegistroC470),
                Evento(Owner, &TEventsBloco_C::OnWriteRegistroC470),
                Evento(Owner, &TEventsBloco_C::OnAfterWriteRegistroC470));
        },
        Evento(Owner, &TEventsBloco_C::OnWriteRegistroC460));
}

void TBloco_C::WriteRegistroC495() {
    TRegistroC495List& lista = FRegistroC001->RegistroC495;
    // Fails only when three things meet: there are C495 records, the period starts in 2014 or
    // later, and the state in 0000 is "BA". A period starting on 31/12/2013 still passes.
    Check(lista.Count() == 0 || !Desde(DT_INI, 2014, 1, 1) || Registro0000().UF != "BA",
          "A partir de 01/01/2014, os contribuintes situados na Bahia obrigados a este registro devem apresentar "
          "o registro C425.");
    Escreve(lista, "C495", [&](const TRegistroC495& r) {
        return Valor(r.ALIQ_ICMS, false, 2, 6) + Texto(r.COD_ITEM) + DFill(r.QTD, 3) + DFill(r.QTD_CANC, 3) +
               Texto(r.UNID) +
               Valores({r.VL_ITEM, r.VL_DESC, r.VL_CANC, r.VL_ACMO, r.VL_BC_ICMS, r.VL_ICMS, r.VL_ISEN, r.VL_NT,
                        r.VL_ICMS_ST});
    });
    // Emptied after writing like the other lists of the first level.
    lista.Clear();
}

// --- Utility bills and other documents --------------------------------------

void TBloco_C::WriteRegistroC500() {
    TRegistroC500List& lista = FRegistroC001->RegistroC500;
    Escreve(
        lista, "C500",
        [&](const TRegistroC500& r) {
            // The model is checked before the line is made, and the second argument is the list of
            // valid ones for the message.
            Check(rtl::SameText(r.COD_MOD, "06") || rtl::SameText(r.COD_MOD, "28") || rtl::SameText(r.COD_MOD, "29"),
                  "Registro C500 : O código do modelo \"%s\" não está na lista de valores válidos \"%s\" !",
                  {r.COD_MOD, "[06, 28, 29]"});
            // Tests the consumption class against the model, so it comes after the model itself
            // was checked.
            Check(ValidarCodCons(r.COD_MOD, r.COD_CONS),
                  "Registro C500 : Se o modelo for 06 (energia elétrica) ou 28 (gás canalizado), os valores válidos "
                  "são \"%s\". Se o modelo for 29 (água canalizada), o valor deve constar da Tabela 4.4.2 do Ato "
                  "COTEPE/ICMS nº 09, de 18 de abril de 2008. !",
                  {"[01, 02, 03, 04, 05, 06, 07, 08]"});
            // The document number has nine places. Connection type and voltage group are written
            // as ordinals with the null flag, the second in two places.
            return Inteiro(Ord(r.IND_OPER)) + Inteiro(Ord(r.IND_EMIT)) + Texto(r.COD_PART) + Texto(r.COD_MOD, 2) +
                   Texto(CodSitToStr(r.COD_SIT)) + Texto(r.SER) + Texto(r.SUB) + Texto(r.COD_CONS) +
                   Texto(r.NUM_DOC, 9) + Data(r.DT_DOC) + Data(r.DT_E_S) +
                   Valores({r.VL_DOC, r.VL_DESC, r.VL_FORN, r.VL_SERV_NT, r.VL_TERC, r.VL_DA, r.VL_BC_ICMS, r.VL_ICMS,
                            r.VL_BC_ICMS_ST, r.VL_ICMS_ST}) +
                   Texto(r.COD_INF) + Valores({r.VL_PIS, r.VL_COFINS}) + Inteiro(Ord(r.TP_LIGACAO), 0, true) +
                   Inteiro(Ord(r.COD_GRUPO_TENSAO), 2, true);
        },
        [&](const TRegistroC500& p) {
            // Items of these bills are barred for profile B in both directions, hence the message
            // for entries and exits.
            ChecaPerfil(p.RegistroC510.Count(), TBrioIndPerfil::pfPerfilB, MsgEntradaSaida("C510"));
            EscreveComEventos(
                p.RegistroC510, "C510",
                [&](const TRegistroC510& r) {
                    return Texto(r.NUM_ITEM, 3) + Texto(r.COD_ITEM) + Texto(r.COD_CLASS, 4) + DFill(r.QTD, 3) +
                           Texto(r.UNID) + Valores({r.VL_ITEM, r.VL_DESC}) + Texto(r.CST_ICMS, 3) +
                           Texto(r.CFOP, 4) +
                           Valores({r.VL_BC_ICMS, r.ALIQ_ICMS, r.VL_ICMS, r.VL_BC_ICMS_ST, r.ALIQ_ST, r.VL_ICMS_ST}) +
                           Inteiro(Ord(r.IND_REC)) + Texto(r.COD_PART) + Valores({r.VL_PIS, r.VL_COFINS}) +
                           Texto(r.COD_CTA);
                },
                [](const TRegistroC510&) {}, Evento(Owner, &TEventsBloco_C::OnBeforeWriteRegistroC510),
                Evento(Owner, &TEventsBloco_C::OnWriteRegistroC510),
                Evento(Owner, &TEventsBloco_C::OnAfterWriteRegistroC510));
            // The summary follows the items of the same bill and has no profile rule.
            Escreve(p.RegistroC590, "C590", [&](const TRegistroC590& r) {
                return Analitico(r.CST_ICMS, r.CFOP, r.ALIQ_ICMS) +
                       Valores({r.VL_OPR, r.VL_BC_ICMS, r.VL_ICMS, r.VL_BC_ICMS_ST, r.VL_ICMS_ST, r.VL_RED_BC}) +
                       Texto(r.COD_OBS);
            });
        },
        kSemEvento);
    lista.Clear();
}

void TBloco_C::WriteRegistroC600() {
    TRegistroC600List& lista = FRegistroC001->RegistroC600;
    const TBrioIndPerfil A = TBrioIndPerfil::pfPerfilA;
    // Consolidated bills are barred for profile A, and so are the three child registers below.
    ChecaPerfil(lista.Count(), A, MsgEntradaSaida("C600"));
    Escreve(
        lista, "C600",
        [&](const TRegistroC600& r) {
            return Texto(r.COD_MOD, 2) + Texto(r.COD_MUN, 7) + Texto(r.SER, 4) + Texto(r.SUB, 3) +
                   Texto(r.COD_CONS, 2) + Valores({r.QTD_CONS, r.QTD_CANC}) + Data(r.DT_DOC) +
                   Valores({r.VL_DOC, r.VL_DESC, r.CONS, r.VL_FORN, r.VL_SERV_NT, r.VL_TERC, r.VL_DA, r.VL_BC_ICMS,
                            r.VL_ICMS, r.VL_BC_ICMS_ST, r.VL_ICMS_ST, r.VL_PIS, r.VL_COFINS});
        },
        [&](const TRegistroC600& p) {
            // The children go out as cancelled numbers, items and summary, each list tested for
            // the profile just before.
            ChecaPerfil(p.RegistroC601.Count(), A, MsgEntradaSaida("C601"));
            Escreve(p.RegistroC601, "C601", [&](const TRegistroC601& r) { return Texto(r.NUM_DOC_CANC); });
            ChecaPerfil(p.RegistroC610.Count(), A, MsgEntradaSaida("C610"));
            Escreve(p.RegistroC610, "C610", [&](const TRegistroC610& r) {
                return Texto(r.COD_CLASS, 4) + Texto(r.COD_ITEM) + LFill(r.QTD, 3) + Texto(r.UNID) +
                       Valores({r.VL_ITEM, r.VL_DESC}) + Texto(r.CST_ICMS, 3) + Texto(r.CFOP, 4) +
                       Valor(r.ALIQ_ICMS, false, 3) +
                       Valores({r.VL_BC_ICMS, r.VL_ICMS, r.VL_BC_ICMS_ST, r.VL_ICMS_ST, r.VL_PIS, r.VL_COFINS}) +
                       Texto(r.COD_CTA);
            });
            ChecaPerfil(p.RegistroC690.Count(), A, MsgEntradaSaida("C690"));
            Escreve(p.RegistroC690, "C690", [&](const TRegistroC690& r) {
                return Analitico(r.CST_ICMS, r.CFOP, r.ALIQ_ICMS) +
                       Valores({r.VL_OPR, r.VL_BC_ICMS, r.VL_ICMS, r.VL_RED_BC, r.VL_BC_ICMS_ST, r.VL_ICMS_ST}) +
                       Texto(r.COD_OBS);
            });
        },
        kSemEvento);
    lista.Clear();
}

void TBloco_C::WriteRegistroC700() {
    TRegistroC700List& lista = FRegistroC001->RegistroC700;
    Escreve(
        lista, "C700",
        [&](const TRegistroC700& r) {
            // The first and last order numbers are integers in nine places, so leading zeros come
            // from the format and not from the caller.
            return Texto(r.COD_MOD, 2) + Texto(r.SER, 4) + Inteiro(r.NRO_ORD_INI, 9) + Inteiro(r.NRO_ORD_FIN, 9) +
                   Data(r.DT_DOC_INI) + Data(r.DT_DOC_FIN) + Texto(r.NOM_MEST) + Texto(r.CHV_COD_DIG);
        },
        [&](const TRegistroC700& p) {
            Escreve(
                p.RegistroC790, "C790",
                [&](const TRegistroC790& r) {
                    return Analitico(r.CST_ICMS, r.CFOP, r.ALIQ_ICMS) +
                           Valores({r.VL_OPR, r.VL_BC_ICMS, r.VL_ICMS, r.VL_BC_ICMS_ST, r.VL_ICMS_ST, r.VL_RED_BC}) +
                           Texto(r.COD_OBS);
                },
                [&](const TRegistroC790& c) {
                    // The state amounts belong to the C790 line just written, one level below the
                    // C700 record.
                    Escreve(c.RegistroC791, "C791", [&](const TRegistroC791& r) {
                        return Texto(r.UF) + Valores({r.VL_BC_ICMS_ST, r.VL_ICMS_ST});
                    });
                },
                kSemEvento);
        },
        kSemEvento);
    lista.Clear();
}

void TBloco_C::WriteRegistroC800() {
    TRegistroC800List& lista = FRegistroC001->RegistroC800;
    Escreve(
        lista, "C800",
        [&](const TRegistroC800& r) {
            // The same situations as in C100, but the record is left as it is: the date and the
            // amounts pass the null flag instead of being cleared.
            const bool st = SemValores(r.COD_SIT);
            return Texto(r.COD_MOD, 2) + Texto(CodSitToStr(r.COD_SIT)) + Texto(r.NUM_CFE, 6) + Data(r.DT_DOC, st) +
                   Valor(r.VL_CFE, st) + Valor(r.VL_PIS, st) + Valor(r.VL_COFINS, st) + Texto(r.CNPJ_CPF) +
                   Texto(r.NR_SAT, 9) + Texto(r.CHV_CFE) + Valor(r.VL_DESC, st) + Valor(r.VL_MERC, st) +
                   Valor(r.VL_OUT_DA, st) + Valor(r.VL_ICMS, st) + Valor(r.VL_PIS_ST, st) + Valor(r.VL_COFINS_ST, st);
        },
        [&](const TRegistroC800& p) {
            // Written for cancelled documents too, if the caller gave them any summary records.
            Escreve(p.RegistroC850, "C850", [&](const TRegistroC850& r) {
                return Analitico(r.CST_ICMS, r.CFOP, r.ALIQ_ICMS) + Valores({r.VL_OPR, r.VL_BC_ICMS, r.VL_ICMS}) +
                       Texto(r.COD_OBS);
            });
        },
        kSemEvento);
    lista.Clear();
}

void TBloco_C::WriteRegistroC860() {
    TRegistroC860List& lista = FRegistroC001->RegistroC860;
    Escreve(
        lista, "C860",
        [&](const TRegistroC860& r) {
            // One line per device and day, with the first and last document numbers as text.
            return Texto(r.COD_MOD, 2) + Texto(r.NR_SAT) + Data(r.DT_DOC) + Texto(r.DOC_INI) + Texto(r.DOC_FIN);
        },
        [&](const TRegistroC860& p) {
            // Same fields as C850, but for the whole range of documents of the parent and not for
            // a single one.
            Escreve(p.RegistroC890, "C890", [&](const TRegistroC890& r) {
                return Analitico(r.CST_ICMS, r.CFOP, r.ALIQ_ICMS) + Valores({r.VL_OPR, r.VL_BC_ICMS, r.VL_ICMS}) +
                       Texto(r.COD_OBS);
            });
        },
        kSemEvento);
    // Last list of the block: after this the first-level lists are empty, and only the closing
    // line is still to be written.
    lista.Clear();
}

}  // namespace sped
