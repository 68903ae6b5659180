/*
 * Puts one component in front of interchangeable fiscal printer drivers. fsECF points at the
 * driver in use, which is either owned through fsECFProprio or borrowed from the virtual printer.
 * Operations label the log, prepare their arguments and call the driver, some of them between a
 * before and an after event. A model is chosen while inactive and then activated; a sale runs from
 * AbreCupom through items, subtotal and payments to FechaCupom, with the footer message and the
 * consumer kept between those calls.
 */
#include "ecf/BrioECF.h"

#include <QFont>
#include <algorithm>
#include <map>

#include "ecf/BrioECFNaoFiscal.h"
#include "ecf/BrioTagProcessor.h"
#include "platform/device/BrioDevice.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

namespace {

// The system highlight colour (0x00BBGGRR).
constexpr ui::TColor cCorDestaque = 0x00D77800;

// The map is built on the first call, so a driver can register itself from another file's static
// initialiser, whatever order those run in.
std::map<TBrioECFModelo, TBrioECF::TBrioECFFabricaDriver>& Fabricas() {
    static std::map<TBrioECFModelo, TBrioECF::TBrioECFFabricaDriver> fabricas;
    return fabricas;
}

// Holds a single factory, empty until one is registered, and is built on first use like the driver
// table.
TBrioECF::TBrioEADFabrica& FabricaEAD() {
    static TBrioECF::TBrioEADFabrica fabrica;
    return fabrica;
}

// The exponent -2 means two decimals: 10.128 becomes 10.13.
double Arredonda2(double v) { return rtl::RoundTo(v, -2); }

// Restores a flag of the driver when the scope ends, also on an error.
class RestauraIgnorarSemPapel {
public:
    // The old value is read before the flag is raised. With nested scopes the inner one therefore
    // restores true and only the outermost brings back the original setting.
    explicit RestauraIgnorarSemPapel(TBrioECF& ecf) : FECF(ecf), FValor(ecf.IgnorarErroSemPapel()) {
        ecf.SetIgnorarErroSemPapel(true);
    }
    ~RestauraIgnorarSemPapel() { FECF.SetIgnorarErroSemPapel(FValor); }
    RestauraIgnorarSemPapel(const RestauraIgnorarSemPapel&) = delete;
    RestauraIgnorarSemPapel& operator=(const RestauraIgnorarSemPapel&) = delete;

private:
    TBrioECF& FECF;
    bool FValor;
};

}  // namespace

// --- EAD signer ---------------------------------------------------------------

TBrioEADAssinador::~TBrioEADAssinador() {
    // Works on a copy, because SetEAD(nullptr) removes the component from FComponentes and would
    // invalidate a loop over the list itself.
    const auto componentes = FComponentes;
    for (TBrioECF* ecf : componentes)
        if (ecf->EAD() == this) ecf->SetEAD(nullptr);
}

std::string TBrioEADAssinador::CalcularEADArquivo(const std::string& Arquivo) {
    // Raises rather than returning an empty text, so a caller cannot take a missing signature for
    // a computed one.
    throw EBrioECFErro("O assinador EAD não calcula a assinatura do arquivo " + Arquivo);
}

// Keeps both ends of the link in step: the component leaves the old signer's list before it joins
// the new one. That list lets a dying signer clear the pointer held here. Setting the same signer
// again does nothing, so a component is not listed twice.
void TBrioECF::SetEAD(TBrioEADAssinador* AValue) {
    if (fsEAD == AValue) return;
    if (fsEAD) {
        auto& lista = fsEAD->FComponentes;
        lista.erase(std::remove(lista.begin(), lista.end(), this), lista.end());
    }
    fsEAD = AValue;
    if (fsEAD) fsEAD->FComponentes.push_back(this);
}

// --- Creation -----------------------------------------------------------------

void TBrioECF::RegistraDriver(TBrioECFModelo AModelo, TBrioECFFabricaDriver Fabrica) {
    // An empty factory removes the model, and a second registration for the same model replaces
    // the first.
    if (Fabrica)
        Fabricas()[AModelo] = std::move(Fabrica);
    else
        Fabricas().erase(AModelo);
}

void TBrioECF::RegistraFabricaEAD(TBrioEADFabrica Fabrica) { FabricaEAD() = std::move(Fabrica); }

std::unique_ptr<TBrioEADAssinador> TBrioECF::CriaAssinadorEAD() {
    // Without a registered factory the result is null, so callers have to test it.
    return FabricaEAD() ? FabricaEAD()() : nullptr;
}

// Looks only in the registry and answers null where CriaDriver would raise. The built-in models
// are therefore found here only if someone registered a factory for them too.
std::unique_ptr<TBrioECFClass> TBrioECF::CriaDriverRegistrado(TBrioECFModelo AModelo, TBrioECF* AOwner) {
    auto it = Fabricas().find(AModelo);
    if (it == Fabricas().end() || !AOwner) return nullptr;
    return it->second(AOwner);
}

// The three models listed need no registered factory. For ecfECFVirtual this says nothing about
// whether a virtual printer was assigned; SetModelo tests that separately.
bool TBrioECF::DriverDisponivel(TBrioECFModelo AModelo) {
    switch (AModelo) {
        case ecfNenhum:
        case ecfNaoFiscal:
        case ecfECFVirtual:
            return true;
        default:
            return Fabricas().count(AModelo) > 0;
    }
}

TBrioECF::TBrioECF()
    : fsDevice(std::make_unique<device::TBrioDevice>()),
      fsTagProcessor(std::make_unique<TBrioTagProcessor>()),
      fsConfigBarras(std::make_unique<TBrioECFConfigBarras>()),
      fsFormMsgColor(cCorDestaque) {
    fsDevice->Name = "BrioDevice";
    fsDevice->SetPorta("COM1");
    fsConfigBarras->LarguraLinha = 0;
    fsConfigBarras->Altura = 0;
    fsConfigBarras->MostrarCodigo = true;
    // The callbacks capture this, and the processor belongs to the component, so it must not be
    // handed to an owner that outlives the component.
    fsTagProcessor->OnTraduzirTag = [this](const std::string& ATag, std::string& Traduzida) {
        TraduzirTag(ATag, Traduzida);
    };
    fsTagProcessor->OnTraduzirTagBloco = [this](const std::string& ATag, const std::string& Conteudo,
                                                std::string& Traduzido) {
        TraduzirTagBloco(ATag, Conteudo, Traduzido);
    };
    // Starts with a base driver, so the forwarding methods have something to call before a model
    // is chosen.
    fsECFProprio = std::make_unique<TBrioECFClass>(this);
    fsECF = fsECFProprio.get();
}

// Takes things down in dependency order: close the port, leave the signer, free the own signer,
// then free the driver while the device still exists.
TBrioECF::~TBrioECF() {
    try {
        SetAtivo(false);
    } catch (...) {
    }
    // Must come before the own signer is freed. Otherwise that signer's destructor would still
    // find this component in its list and call back into it during destruction.
    SetEAD(nullptr);
    fsEADProprio.reset();
    fsECF = nullptr;
    fsECFProprio.reset();
}

device::TBrioDevice* TBrioECF::Device() { return fsDevice.get(); }

// Makes a driver the component will own. A model that is neither built in nor registered raises,
// and the virtual printer does not come through here, because its driver is borrowed.
std::unique_ptr<TBrioECFClass> TBrioECF::CriaDriver(TBrioECFModelo AModelo) {
    if (AModelo == ecfNenhum) return std::make_unique<TBrioECFClass>(this);
    if (AModelo == ecfNaoFiscal) return std::make_unique<TBrioECFNaoFiscal>(this);
    auto it = Fabricas().find(AModelo);
    if (it == Fabricas().end())
        throw EBrioECFErro(rtl::Format("Driver do modelo %s não disponível neste sistema", {ModeloToStr(AModelo)}));
    return it->second(this);
}

// --- Model switch -------------------------------------------------------------

void TBrioECF::SetModelo(TBrioECFModelo AModelo) {
    // Choosing the current model again is a no-op even while active, since this test comes before
    // the one on fsAtivo.
    if (AModelo == fsModelo) return;
    if (fsAtivo) throw EBrioECFErro("Não é possível mudar o Modelo com o ECF Ativo");
    if (AModelo == ecfECFVirtual && !fsECFVirtual)
        throw EBrioECFErro("BrioECF.ECFVirtual não foi atribuido");
    // A model without a driver here is refused before the current driver goes.
    if (!DriverDisponivel(AModelo))
        throw EBrioECFErro(rtl::Format("Driver do modelo %s não disponível neste sistema", {ModeloToStr(AModelo)}));

    // Many settings live in the driver and vanish with it. One survives the switch only if it is
    // read into a local here and written back below, so a new driver setting needs both lines.
    const bool vReTentar = ReTentar();
    const bool vControlePorta = ControlePorta();
    const int vTimeOut = TimeOut();
    const int vIntervaloAposComando = IntervaloAposComando();
    const bool vBloqueiaMouseTeclado = BloqueiaMouseTeclado();
    const std::string vMsgAguarde = MsgAguarde();
    const std::string vMsgTrabalhando = MsgTrabalhando();
    const std::string vOperador = Operador();
    const std::string vMsgRelatorio = MsgRelatorio();
    const int vPausaRelatorio = PausaRelatorio();
    const int vLinhasEntreCupons = LinhasEntreCupons();
    const int vMaxLinhasBuffer = MaxLinhasBuffer();
    const bool vArredondaPorQtd = ArredondaPorQtd();
    const bool vArredondaItemMFD = ArredondaItemMFD();
    const int vDecimaisPreco = DecimaisPreco();
    const std::string vArqLOG = ArqLOG();
    const int vDecimaisQtd = DecimaisQtd();
    const bool vExibeMensagem = ExibeMensagem();
    const int vTempoInicioMsg = TempoInicioMsg();
    const int vMsgPoucoPapel = MsgPoucoPapel();
    // The handlers are copied by value, because the accessors return references into the driver
    // that is about to go.
    const TOnMsgAguarde vOnMsgAguarde = OnMsgAguarde();
    const TOnMsgPoucoPapel vOnMsgPoucoPapel = OnMsgPoucoPapel();
    const TOnMsgRetentar vOnMsgRetentar = OnMsgRetentar();
    const bool vDescricaoGrande = DescricaoGrande();
    const TOnAguardandoRespostaChange vOnAguardandoRespostaChange = OnAguardandoRespostaChange();
    const TOnGravarLog vOnGravarLog = OnGravarLog();
    const bool vIgnorarTagsFormatacao = IgnorarTagsFormatacao();
    // This reference points at the old driver's footer data and must not be used once that driver
    // is released, which is why the fields are copied out one by one.
    const TBrioECFRodape& rodapeAntigo = InfoRodapeCupom();
    const bool vCupomMania = rodapeAntigo.CupomMania;
    const bool vMinasLegal = rodapeAntigo.MinasLegal;
    const bool vParaibaLegal = rodapeAntigo.ParaibaLegal;
    const std::string vMD5 = rodapeAntigo.MD5();
    const bool vNotaLegalImprimir = rodapeAntigo.NotaLegalDF.Imprimir;
    const bool vNotaLegalProgramaDeCredito = rodapeAntigo.NotaLegalDF.ProgramaDeCredito;
    const bool vRestauranteImprimir = rodapeAntigo.Restaurante.Imprimir;

    // The old driver goes first: the new one takes the device over. Should
    // the switch fail past this point, a base driver (model ecfNenhum) stands
    // in, so that the component never works without one.
    try {
        // From here until the new driver is in place fsECF is null, so none of the forwarding
        // methods may be called in between.
        fsECF = nullptr;
        fsECFProprio.reset();
        if (AModelo == ecfECFVirtual) {
            // The virtual printer keeps ownership of its driver, so fsECFProprio stays empty and
            // nothing here will free it.
            fsECF = fsECFVirtual->ECFClass();
        } else {
            fsECFProprio = CriaDriver(AModelo);
            fsECF = fsECFProprio.get();
        }

        SetReTentar(vReTentar);
        SetControlePorta(vControlePorta);
        SetTimeOut(vTimeOut);
        SetIntervaloAposComando(vIntervaloAposComando);
        // Has to follow SetTimeOut, because the value is capped at the current timeout.
        SetTempoInicioMsg(vTempoInicioMsg);
        // If the name differs from the one in the new driver, this also marks the operator as
        // still to be identified, so the new printer is told on activation.
        SetOperador(vOperador);
        SetMsgAguarde(vMsgAguarde);
        SetMsgTrabalhando(vMsgTrabalhando);
        SetMsgRelatorio(vMsgRelatorio);
        SetPausaRelatorio(vPausaRelatorio);
        SetLinhasEntreCupons(vLinhasEntreCupons);
        SetMaxLinhasBuffer(vMaxLinhasBuffer);
        SetArredondaPorQtd(vArredondaPorQtd);
        SetArredondaItemMFD(vArredondaItemMFD);
        SetDecimaisPreco(vDecimaisPreco);
        SetArqLOG(vArqLOG);
        SetDecimaisQtd(vDecimaisQtd);
        SetExibeMensagem(vExibeMensagem);
        SetBloqueiaMouseTeclado(vBloqueiaMouseTeclado);
        SetMsgPoucoPapel(vMsgPoucoPapel);
        SetOnMsgAguarde(vOnMsgAguarde);
        SetOnMsgPoucoPapel(vOnMsgPoucoPapel);
        SetOnMsgRetentar(vOnMsgRetentar);
        SetOnAguardandoRespostaChange(vOnAguardandoRespostaChange);
        SetOnGravarLog(vOnGravarLog);
        SetDescricaoGrande(vDescricaoGrande);
        SetIgnorarTagsFormatacao(vIgnorarTagsFormatacao);
        TBrioECFRodape& rodape = InfoRodapeCupom();
        rodape.CupomMania = vCupomMania;
        rodape.MinasLegal = vMinasLegal;
        rodape.ParaibaLegal = vParaibaLegal;
        rodape.NotaLegalDF.Imprimir = vNotaLegalImprimir;
        rodape.NotaLegalDF.ProgramaDeCredito = vNotaLegalProgramaDeCredito;
        rodape.Restaurante.Imprimir = vRestauranteImprimir;
        rodape.SetMD5(vMD5);

        // The virtual printer's driver was not created with this component, so it is given the
        // component's device explicitly.
        if (AModelo == ecfECFVirtual) fsECFVirtual->SetDevice(fsDevice.get());
    } catch (...) {
        fsECFProprio = std::make_unique<TBrioECFClass>(this);
        fsECF = fsECFProprio.get();
        // With the model back at ecfNenhum, a later activation is refused until a model is chosen
        // again.
        fsModelo = ecfNenhum;
        throw;
    }
    // Set last, so until the switch has succeeded fsModelo still names the previous model.
    fsModelo = AModelo;
}

// --- Activation ---------------------------------------------------------------

void TBrioECF::SetAtivo(bool AValue) {
    if (AValue)
        Ativar();
    else
        Desativar();
}

// Opens the port through the driver and proves the connection by reading the state. An empty port,
// or the word "procurar" in either case, starts a search instead. Calling it while already active
// does nothing.
void TBrioECF::Ativar() {
    if (fsAtivo) return;
    if (fsModelo == ecfNenhum) throw EBrioECFErro("Modelo não definido");
    const std::string porta = rtl::Trim(Porta());
    if (porta.empty() || rtl::SameText(porta, "procurar")) {
        if (fsModelo == ecfECFVirtual) throw EBrioECFErro("Porta não definida");
        // The search activates the component on the port that answers.
        if (!AcharPorta(3))
            throw EBrioECFSemResposta(
                rtl::Format("Impressora %s não encontrada em nenhuma porta serial", {ModeloStr()}));
        return;
    }
    try {
        fsECF->Ativar();
        fsAtivo = true;
        // Another printer may be connected this time, so a serial number kept from the last
        // session cannot be reused.
        fsNumSerieCache.clear();
        // The result is dropped: the call counts because a printer that fails to answer raises
        // here and undoes the activation.
        Estado();
    } catch (...) {
        // A failed activation leaves the port closed, so the next try starts clean.
        fsAtivo = false;
        // An error while closing is swallowed so that the throw below passes on the original cause
        // of the failure.
        try {
            fsECF->Desativar();
        } catch (...) {
        }
        throw;
    }
    if (fsIdentificarOperador) {
        // A failure here does not undo the activation. The pending flag is cleared only after
        // success, so AbreCupom tries the identification again.
        try {
            IdentificaOperador(Operador());
        } catch (...) {
        }
    }
}

void TBrioECF::Desativar() {
    if (!fsAtivo) return;
    // Labelled before closing, so what the driver does while closing is logged under this text.
    SetComandoLOG(rtl::DateToStr(rtl::Now()) + " Desativar");
    fsAtivo = false;  // also when closing the port fails
    fsECF->Desativar();
}

bool TBrioECF::EmLinha(int lTimeOut) { return fsECF->EmLinha(lTimeOut); }

// --- Forwarded settings -----------------------------------------------------------

std::string TBrioECF::Porta() const { return fsDevice->Porta(); }
void TBrioECF::SetPorta(const std::string& AValue) { fsDevice->SetPorta(AValue); }
int TBrioECF::TimeOut() const { return fsDevice->TimeOut(); }
void TBrioECF::SetTimeOut(int AValue) { fsDevice->SetTimeOut(AValue); }
bool TBrioECF::ReTentar() const { return fsECF->Retentar(); }
void TBrioECF::SetReTentar(bool AValue) { fsECF->SetRetentar(AValue); }
bool TBrioECF::ControlePorta() const { return fsECF->ControlePorta(); }
void TBrioECF::SetControlePorta(bool AValue) { fsECF->SetControlePorta(AValue); }
int TBrioECF::IntervaloAposComando() const { return fsECF->IntervaloAposComando(); }
void TBrioECF::SetIntervaloAposComando(int AValue) { fsECF->SetIntervaloAposComando(AValue); }
bool TBrioECF::ExibeMensagem() const { return fsECF->ExibeMensagem(); }
void TBrioECF::SetExibeMensagem(bool AValue) { fsECF->SetExibeMensagem(AValue); }
bool TBrioECF::BloqueiaMouseTeclado() const { return fsECF->BloqueiaMouseTeclado(); }
void TBrioECF::SetBloqueiaMouseTeclado(bool AValue) { fsECF->SetBloqueiaMouseTeclado(AValue); }
int TBrioECF::MsgPoucoPapel() const { return fsECF->MsgPoucoPapel(); }
void TBrioECF::SetMsgPoucoPapel(int AValue) { fsECF->SetMsgPoucoPapel(AValue); }
bool TBrioECF::DescricaoGrande() const { return fsECF->DescricaoGrande(); }
void TBrioECF::SetDescricaoGrande(bool AValue) { fsECF->SetDescricaoGrande(AValue); }
std::string TBrioECF::MsgAguarde() const { return fsECF->MsgAguarde(); }
void TBrioECF::SetMsgAguarde(const std::string& AValue) { fsECF->SetMsgAguarde(AValue); }
std::string TBrioECF::MsgTrabalhando() const { return fsECF->MsgTrabalhando(); }
void TBrioECF::SetMsgTrabalhando(const std::string& AValue) { fsECF->SetMsgTrabalhando(AValue); }
std::string TBrioECF::MsgRelatorio() const { return fsECF->MsgRelatorio(); }
void TBrioECF::SetMsgRelatorio(const std::string& AValue) { fsECF->SetMsgRelatorio(AValue); }
int TBrioECF::PausaRelatorio() const { return fsECF->PausaRelatorio(); }
void TBrioECF::SetPausaRelatorio(int AValue) { fsECF->SetPausaRelatorio(AValue); }
std::string TBrioECF::MsgPausaRelatorio() const { return fsECF->MsgPausaRelatorio(); }
void TBrioECF::SetMsgPausaRelatorio(const std::string& AValue) { fsECF->SetMsgPausaRelatorio(AValue); }
int TBrioECF::LinhasEntreCupons() const { return fsECF->LinhasEntreCupons(); }
void TBrioECF::SetLinhasEntreCupons(int AValue) { fsECF->SetLinhasEntreCupons(AValue); }
int TBrioECF::MaxLinhasBuffer() const { return fsECF->MaxLinhasBuffer(); }
void TBrioECF::SetMaxLinhasBuffer(int AValue) { fsECF->SetMaxLinhasBuffer(AValue); }
bool TBrioECF::ArredondaPorQtd() const { return fsECF->ArredondaPorQtd(); }
void TBrioECF::SetArredondaPorQtd(bool AValue) { fsECF->SetArredondaPorQtd(AValue); }
bool TBrioECF::ArredondaItemMFD() const { return fsECF->ArredondaItemMFD(); }
void TBrioECF::SetArredondaItemMFD(bool AValue) { fsECF->SetArredondaItemMFD(AValue); }
std::string TBrioECF::ArqLOG() const { return fsECF->ArqLOG(); }
void TBrioECF::SetArqLOG(const std::string& AValue) { fsECF->SetArqLOG(AValue); }
bool TBrioECF::AguardaImpressao() const { return fsECF->AguardaImpressao(); }
void TBrioECF::SetAguardaImpressao(bool AValue) { fsECF->SetAguardaImpressao(AValue); }
bool TBrioECF::IgnorarErroSemPapel() const { return fsECF->IgnorarErroSemPapel(); }
void TBrioECF::SetIgnorarErroSemPapel(bool AValue) { fsECF->SetIgnorarErroSemPapel(AValue); }
bool TBrioECF::IgnorarTagsFormatacao() const { return fsECF->IgnorarTagsFormatacao(); }
void TBrioECF::SetIgnorarTagsFormatacao(bool AValue) { fsECF->SetIgnorarTagsFormatacao(AValue); }
uint16_t TBrioECF::PaginaDeCodigo() const { return fsECF->PaginaDeCodigo(); }
void TBrioECF::SetPaginaDeCodigo(uint16_t AValue) { fsECF->SetPaginaDeCodigo(AValue); }

int TBrioECF::TempoInicioMsg() const { return fsECF->TempoInicioMsg(); }
// The waiting message may not start later than the timeout: with a timeout of 3, a value of 5 is
// stored as 3.
void TBrioECF::SetTempoInicioMsg(int AValue) { fsECF->SetTempoInicioMsg(std::min(AValue, TimeOut())); }

std::string TBrioECF::Operador() const { return fsECF->Operador(); }
// Sends nothing to the printer. A changed name is stored and marked as pending, and Ativar or
// AbreCupom passes it on; the same name again leaves the mark as it was.
void TBrioECF::SetOperador(const std::string& AValue) {
    if (AValue == fsECF->Operador()) return;
    fsECF->SetOperador(AValue);
    fsIdentificarOperador = true;
}

int TBrioECF::DecimaisPreco() const { return fsECF->DecimaisPreco(); }
void TBrioECF::SetDecimaisPreco(int AValue) {
    // The value later serves as a negative rounding exponent in VendeItem, so the limit also
    // bounds how unit prices are rounded.
    if (AValue < 0 || AValue > 3) throw EBrioECFErro("Valor de DecimaisPreco deve estar entre 0-3");
    fsECF->SetDecimaisPreco(AValue);
}
int TBrioECF::DecimaisQtd() const { return fsECF->DecimaisQtd(); }
void TBrioECF::SetDecimaisQtd(int AValue) {
    // Quantities may have one decimal more than prices; the sale and the partial cancellation
    // round by this value.
    if (AValue < 0 || AValue > 4) throw EBrioECFErro("Valor de DecimaisQtd deve estar entre 0-4");
    fsECF->SetDecimaisQtd(AValue);
}

// Made on first use, when the program's window system exists.
const QFont* TBrioECF::FormMsgFonte() {
    if (!fsFormMsgFont) fsFormMsgFont = std::make_unique<QFont>();
    return fsFormMsgFont.get();
}
void TBrioECF::SetFormMsgFonte(const QFont& AValue) {
    // Called for its side effect: it creates the font if needed, so the assignment below has an
    // object to write to. Pointers handed out earlier stay valid, as the font is replaced in
    // place.
    FormMsgFonte();
    *fsFormMsgFont = AValue;
}

TBrioECFRodape& TBrioECF::InfoRodapeCupom() const { return fsECF->InfoRodapeCupom(); }

std::string TBrioECF::ComandoLOG() const { return fsECF->ComandoLOG(); }
// A new label also empties the recorded command and answer, so those of the previous operation are
// not attributed to this one.
void TBrioECF::SetComandoLOG(const std::string& AValue) {
    fsECF->SetComandoLOG(AValue);
    fsECF->SetComandoEnviado({});
    fsECF->SetRespostaComando({});
}
void TBrioECF::SetComandoLOGSeVazio(const std::string& AValue) {
    // Lets a reading made inside a larger operation keep that operation's label, and with it the
    // recorded command and answer.
    if (ComandoLOG().empty()) SetComandoLOG(AValue);
}

// The event handlers from here on are stored in the driver. The references returned point into it,
// so they must not be held across a change of model.
const TBrioECF::TOnMsgAguarde& TBrioECF::OnMsgAguarde() const { return fsECF->OnMsgAguarde; }
void TBrioECF::SetOnMsgAguarde(TOnMsgAguarde AValue) { fsECF->OnMsgAguarde = std::move(AValue); }
const TBrioECF::TOnAguardandoRespostaChange& TBrioECF::OnAguardandoRespostaChange() const {
    return fsECF->OnAguardandoRespostaChange;
}
void TBrioECF::SetOnAguardandoRespostaChange(TOnAguardandoRespostaChange AValue) {
    fsECF->OnAguardandoRespostaChange = std::move(AValue);
}
const TBrioECF::TOnMsgPoucoPapel& TBrioECF::OnMsgPoucoPapel() const { return fsECF->OnMsgPoucoPapel; }
void TBrioECF::SetOnMsgPoucoPapel(TOnMsgPoucoPapel AValue) { fsECF->OnMsgPoucoPapel = std::move(AValue); }
const TBrioECF::TOnMsgRetentar& TBrioECF::OnMsgRetentar() const { return fsECF->OnMsgRetentar; }
void TBrioECF::SetOnMsgRetentar(TOnMsgRetentar AValue) { fsECF->OnMsgRetentar = std::move(AValue); }
const TBrioECF::TOnErrorSemPapel& TBrioECF::OnErrorSemPapel() const { return fsECF->OnErrorSemPapel; }
void TBrioECF::SetOnErrorSemPapel(TOnErrorSemPapel AValue) { fsECF->OnErrorSemPapel = std::move(AValue); }
const TBrioECF::TOnChequeEstado& TBrioECF::OnChequeEstado() const { return fsECF->OnChequeEstado; }
void TBrioECF::SetOnChequeEstado(TOnChequeEstado AValue) { fsECF->OnChequeEstado = std::move(AValue); }
const TBrioECF::TOnGravarLog& TBrioECF::OnGravarLog() const { return fsECF->OnGravarLog; }
void TBrioECF::SetOnGravarLog(TOnGravarLog AValue) { fsECF->OnGravarLog = std::move(AValue); }

// --- Read-only values ---------------------------------------------------------

int TBrioECF::Colunas() const { return fsECF->Colunas(); }
bool TBrioECF::AguardandoResposta() const { return fsECF->AguardandoResposta(); }
std::string TBrioECF::ComandoEnviado() const { return fsECF->ComandoEnviado(); }
std::string TBrioECF::RespostaComando() const { return fsECF->RespostaComando(); }
TBrioInformacoes& TBrioECF::RespostasComando() const { return fsECF->RespostasComando(); }
std::string TBrioECF::RFDID() const { return fsECF->RFDID(); }
int TBrioECF::NumMaxLinhasRodape() const { return fsECF->NumMaxLinhasRodape(); }
bool TBrioECF::MFD() const { return fsECF->MFD(); }
bool TBrioECF::Termica() const { return fsECF->Termica(); }
bool TBrioECF::IdentificaConsumidorRodape() const { return fsECF->IdentificaConsumidorRodape(); }
std::string TBrioECF::ModeloStr() const { return fsECF->ModeloStr(); }

// --- Readings -----------------------------------------------------------------

#define BRIO_LEITURA_SE_VAZIO(Tipo, Nome) \
    Tipo TBrioECF::Nome() {               \
        SetComandoLOGSeVazio(#Nome);      \
        return fsECF->Nome();             \
    }
// This form sets the label even when another operation is running, so that operation loses its own
// label unless it sets it again afterwards.
#define BRIO_LEITURA(Tipo, Nome) \
    Tipo TBrioECF::Nome() {      \
        SetComandoLOG(#Nome);    \
        return fsECF->Nome();    \
    }
// Gives amounts with two decimals, so sums coming from the driver do not carry stray binary
// fractions into comparisons or output. The label is replaced without condition, as in the form
// above.
#define BRIO_TOTAL(Nome)                    \
    double TBrioECF::Nome() {               \
        SetComandoLOG(#Nome);               \
        return Arredonda2(fsECF->Nome());   \
    }

// Each line expands into a whole method that forwards to the driver method of the same name, and
// that name is also the log label. Renaming one therefore changes what appears in the log. A
// reading that needs trimming, decoding or another label has to be written out by hand, as some
// below are.
BRIO_LEITURA_SE_VAZIO(rtl::TDateTime, DataHora)
BRIO_LEITURA_SE_VAZIO(std::string, NumCupom)
BRIO_LEITURA_SE_VAZIO(std::string, NumECF)
BRIO_LEITURA_SE_VAZIO(std::string, NumLoja)
BRIO_LEITURA_SE_VAZIO(bool, PoucoPapel)
BRIO_LEITURA_SE_VAZIO(bool, HorarioVerao)
BRIO_LEITURA_SE_VAZIO(std::string, UsuarioAtual)
BRIO_LEITURA_SE_VAZIO(rtl::TDateTime, DataMovimento)
BRIO_LEITURA_SE_VAZIO(rtl::TDateTime, DataHoraUltimaReducaoZ)
BRIO_LEITURA_SE_VAZIO(std::string, DadosReducaoZ)
BRIO_LEITURA_SE_VAZIO(std::string, DadosUltimaReducaoZ)
BRIO_LEITURA_SE_VAZIO(TBrioECFDadosRZ&, DadosReducaoZClass)

BRIO_LEITURA(std::string, NumCRO)
BRIO_LEITURA(std::string, NumCCF)
BRIO_LEITURA(std::string, NumGNFC)
BRIO_LEITURA(std::string, NumGNF)
BRIO_LEITURA(std::string, NumGRG)
BRIO_LEITURA(std::string, NumCDC)
BRIO_LEITURA(std::string, NumCFC)
BRIO_LEITURA(std::string, NumCFD)
BRIO_LEITURA(std::string, NumNCN)
BRIO_LEITURA(std::string, NumCCDC)
BRIO_LEITURA(std::string, NumSerieMFD)
BRIO_LEITURA(std::string, NumVersao)
BRIO_LEITURA(std::string, NumReducoesZRestantes)
BRIO_LEITURA(rtl::TDateTime, DataHoraSB)
BRIO_LEITURA(std::string, SubModeloECF)
BRIO_LEITURA(std::string, PAF)
BRIO_LEITURA(std::string, NumCOOInicial)
BRIO_LEITURA(std::string, NumCRZ)
BRIO_LEITURA(TBrioECFTipoDocumento, TipoUltimoDocumento)
BRIO_LEITURA(TBrioECFTotalizadoresNaoTributados&, TotalizadoresNaoTributados)

BRIO_TOTAL(VendaBruta)
BRIO_TOTAL(TotalAcrescimos)
BRIO_TOTAL(TotalCancelamentos)
BRIO_TOTAL(TotalCancelamentosEmAberto)
BRIO_TOTAL(TotalDescontos)
BRIO_TOTAL(TotalTroco)
BRIO_TOTAL(TotalSubstituicaoTributaria)
BRIO_TOTAL(TotalIsencao)
BRIO_TOTAL(TotalNaoFiscal)
BRIO_TOTAL(TotalNaoTributado)
BRIO_TOTAL(TotalAcrescimosISSQN)
BRIO_TOTAL(TotalCancelamentosISSQN)
BRIO_TOTAL(TotalDescontosISSQN)
BRIO_TOTAL(TotalAcrescimosOPNF)
BRIO_TOTAL(TotalCancelamentosOPNF)
BRIO_TOTAL(TotalDescontosOPNF)
BRIO_TOTAL(TotalSubstituicaoTributariaISSQN)
BRIO_TOTAL(TotalIsencaoISSQN)
BRIO_TOTAL(TotalNaoTributadoISSQN)

#undef BRIO_LEITURA_SE_VAZIO
#undef BRIO_LEITURA
#undef BRIO_TOTAL

std::string TBrioECF::NumSerie() {
    SetComandoLOGSeVazio("NumSerie");
    return fsECF->NumSerie();
}

std::string TBrioECF::CNPJ() {
    SetComandoLOGSeVazio("CNPJ");
    return rtl::Trim(fsECF->CNPJ());
}

std::string TBrioECF::IE() {
    SetComandoLOGSeVazio("IE");
    return rtl::Trim(fsECF->IE());
}

std::string TBrioECF::IM() {
    SetComandoLOG("IM");
    return rtl::Trim(fsECF->IM());
}

std::string TBrioECF::Cliche() {
    SetComandoLOG("Cliche");
    std::string c = fsECF->Cliche();
    // A std::string carries zero bytes along like other characters, so they are taken out before
    // the text is decoded from the printer's code page.
    c.erase(std::remove(c.begin(), c.end(), '\0'), c.end());
    return DecodificarPaginaDeCodigoECF(c);
}

bool TBrioECF::Arredonda() {
    SetComandoLOGSeVazio("Arredonda");
    // The driver's answer decides alone when it is true. Otherwise rounding applies only if the
    // printer has an MFD and ArredondaItemMFD is switched on.
    return fsECF->Arredonda() || (MFD() && ArredondaItemMFD());
}

bool TBrioECF::ParamDescontoISSQN() {
    // The label is not the method's name, which matters when searching a log for this reading.
    SetComandoLOG("ParamDescontoISSQNClass");
    return fsECF->ParamDescontoISSQN();
}

int TBrioECF::NumUltItem() {
    SetComandoLOG("NumUltimoItem");
    return fsECF->NumUltItem();
}

double TBrioECF::GrandeTotal() {
    SetComandoLOGSeVazio("GrandeTotal");
    // The total can be read from a printer without paper: the flag is raised for this scope and
    // put back even if the reading raises.
    RestauraIgnorarSemPapel semPapel(*this);
    return Arredonda2(fsECF->GrandeTotal());
}

// Returns the printer's state, skipping the question when the last item sold already settles it,
// and fires OnChangeEstado when the result differs from the last one obtained. The shortcut needs
// the same driver, still active, with an unchanged movement count: if 41 was noted after the item,
// 41 now means estVenda, while 42 leads to a real query.
TBrioECFEstado TBrioECF::Estado() {
    TBrioECFEstado atual;
    if (fsECFDoItem && fsECFDoItem == fsECF && fsECF->Ativo() && fsECF->Movimentos() == fsMovimentosDoItem) {
        // Nothing has reached the printer since the item it took: it is still in the sale.
        atual = estVenda;
    } else {
        // Forgets the item, so later calls ask the printer until VendeItem leaves a new mark.
        fsECFDoItem = nullptr;
        SetComandoLOG("Estado");
        RestauraIgnorarSemPapel semPapel(*this);
        atual = fsECF->Estado();
    }
    if (atual != fpUltimoEstadoObtido) {
        // The old value is saved first, because the handler receives both states and the field is
        // overwritten before it runs.
        const TBrioECFEstado anterior = fpUltimoEstadoObtido;
        fpUltimoEstadoObtido = atual;  // kept also when the handler fails
        Dispara(OnChangeEstado, anterior, atual);
    }
    return atual;
}

bool TBrioECF::ChequePronto() {
    SetComandoLOG("ChequePronto");
    return fsECF->ChequePronto();
}

double TBrioECF::Subtotal() {
    SetComandoLOG("Subtotal");
    // The amount is rounded to cents like the totals above.
    return Arredonda2(fsECF->Subtotal());
}

double TBrioECF::TotalPago() {
    SetComandoLOG("TotalPago");
    return Arredonda2(fsECF->TotalPago());
}

// --- Common pattern -----------------------------------------------------------

bool TBrioECF::ChamaDriver(const std::function<void()>& Chamada, const TBrioECFEventoOnError& OnError) {
    // Runs a driver call and lets the handler decide about an error. If the handler sets its
    // argument to true the error ends here and the result is false. Without a handler, or with the
    // argument left false, the original exception goes on with its type intact.
    try {
        Chamada();
        return true;
    } catch (...) {
        bool tratado = false;
        if (OnError) OnError(tratado);
        if (!tratado) throw;
        return false;
    }
}

// The common frame of the operations with events. An error raised in Antes goes straight to the
// caller and never reaches OnError. PosPassos and Depois run after success and also after an error
// the handler accepted, but not when the error is passed on. Steps placed in PosPassos take effect
// before the after event; an empty function is skipped.
bool TBrioECF::ExecutaOperacao(const std::function<void()>& Antes, const std::function<void()>& Chamada,
                               const TBrioECFEventoOnError& OnError, const std::function<void()>& PosPassos,
                               const std::function<void()>& Depois) {
    if (Antes) Antes();
    const bool ok = ChamaDriver(Chamada, OnError);
    if (PosPassos) PosPassos();
    if (Depois) Depois();
    return ok;
}

std::string TBrioECF::LogNum(double Valor) { return rtl::FloatToStr(Valor); }
std::string TBrioECF::LogBool(bool Valor) { return Valor ? "-1" : "0"; }

std::string TBrioECF::NormalizaMensagemRodape(const std::string& Mensagem) {
    // Line ends are unified before "|" is turned into a break, so "a|b\r\nc" gives the three lines
    // a, b and c. A lone "\r" is left alone here.
    const std::string s = rtl::StringReplace(Mensagem, "\r\n", "\n", rtl::rfReplaceAll);
    return rtl::StringReplace(s, "|", "\n", rtl::rfReplaceAll);
}

// Splits a text into lines of at most Colunas characters, each ended by "\n", and stops adding
// after MaxLinhas. Zero or less switches off the wrapping or the limit. With 3 columns and 2
// lines, "ABCDEFG" is cut at positions 1, 4 and 7, and the last piece is dropped: "ABC\nDEF\n".
std::string TBrioECF::AjustaLinhas(const std::string& Texto, int Colunas, int MaxLinhas) {
    std::string out;
    if (Texto.empty()) return out;
    int linhas = 0;
    auto poe = [&](const std::string& linha) {
        if (MaxLinhas > 0 && linhas >= MaxLinhas) return;
        out += linha;
        out += '\n';
        ++linhas;
    };
    size_t inicio = 0;
    // The test allows inicio to equal the size, so a text that ends in a break gets one more turn
    // with an empty line, which is then discarded below.
    while (inicio <= Texto.size()) {
        size_t fim = Texto.find('\n', inicio);
        const bool ultima = fim == std::string::npos;
        if (ultima) fim = Texto.size();
        std::string linha = Texto.substr(inicio, fim - inicio);
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        // Drops only the empty piece after a final break: "A\n" counts as one line, while "A\n\nB"
        // keeps its blank line and counts as three.
        if (!(ultima && linha.empty() && inicio > 0)) {
            if (Colunas <= 0) {
                poe(linha);
            } else {
                int n = static_cast<int>(rtl::Length(linha));
                // The loop below does not run for an empty line, so the blank one is added here.
                if (n == 0) poe(linha);
                for (int p = 1; p <= n; p += Colunas) poe(rtl::Copy(linha, p, Colunas));
            }
        }
        if (ultima) break;
        inicio = fim + 1;
    }
    return out;
}

// --- Code page and lookups used by the coupon ---------------------------------

std::string TBrioECF::CodificarPaginaDeCodigoECF(const std::string& ATexto) {
    return fsECF->CodificarPaginaDeCodigoECF(ATexto);
}

std::string TBrioECF::DecodificarPaginaDeCodigoECF(const std::string& ATexto) {
    return fsECF->DecodificarPaginaDeCodigoECF(ATexto);
}

// The rate is passed by non-const reference because the driver may rewrite it. VendeItem relies on
// that: it hands in a copy and sells with whatever text comes back.
TBrioECFAliquota* TBrioECF::AchaICMSAliquota(std::string& AliquotaICMS) {
    SetComandoLOGSeVazio("AchaICMSAliquota( " + AliquotaICMS + " )");
    return fsECF->AchaICMSAliquota(AliquotaICMS);
}

TBrioECFAliquota* TBrioECF::AchaICMSAliquota(double Aliquota, char Tipo) {
    SetComandoLOGSeVazio("AchaICMSAliquota( " + LogNum(Aliquota) + " , " + std::string(1, Tipo) + " )");
    return fsECF->AchaICMSAliquota(Aliquota, Tipo);
}

TBrioECFAliquota* TBrioECF::AchaICMSIndice(const std::string& Indice) {
    SetComandoLOGSeVazio("AchaICMSIndice( " + Indice + " )");
    // Surrounding blanks are ignored in the search, while the log label shows the index as it was
    // given.
    return fsECF->AchaICMSIndice(rtl::Trim(Indice));
}

// An index may have no match, in which case the pointer is null; TestaFormaPagamento turns that
// into an error for the payment operations.
TBrioECFFormaPagamento* TBrioECF::AchaFPGIndice(const std::string& Indice) {
    SetComandoLOGSeVazio("AchaFPGIndice( " + Indice + " )");
    return fsECF->AchaFPGIndice(rtl::Trim(Indice));
}

TBrioECFFormaPagamento* TBrioECF::AchaFPGDescricao(const std::string& Descricao, bool BuscaExata, bool IgnorarCase,
                                                   bool IgnorarAcentos) {
    SetComandoLOGSeVazio("AchaFPGDescricao( " + Descricao + " )");
    return fsECF->AchaFPGDescricao(Descricao, BuscaExata, IgnorarCase, IgnorarAcentos);
}

TBrioECFRelatorioGerencial* TBrioECF::AchaRGIndice(const std::string& Indice) {
    SetComandoLOGSeVazio("AchaRGIndice( " + Indice + " )");
    return fsECF->AchaRGIndice(rtl::Trim(Indice));
}

TBrioECFRelatorioGerencial* TBrioECF::AchaRGDescricao(const std::string& Descricao, bool BuscaExata,
                                                      bool IgnorarCase) {
    SetComandoLOGSeVazio("AchaRGDescricao( " + Descricao + " )");
    return fsECF->AchaRGDescricao(Descricao, BuscaExata, IgnorarCase);
}

TBrioECFComprovanteNaoFiscal* TBrioECF::AchaCNFDescricao(const std::string& Descricao, bool BuscaExata,
                                                         bool IgnorarCase) {
    SetComandoLOGSeVazio("AchaCNFDescricao( " + Descricao + " )");
    return fsECF->AchaCNFDescricao(Descricao, BuscaExata, IgnorarCase);
}

TBrioECFComprovanteNaoFiscal* TBrioECF::AchaCNFFormaPagamento(const std::string& CodFPG) {
    SetComandoLOGSeVazio("AchaCNFFormaPagamento( " + CodFPG + " )");
    return fsECF->AchaCNFFormaPagamento(CodFPG);
}

TBrioECFUnidadeMedida* TBrioECF::AchaUMDIndice(const std::string& Indice) {
    SetComandoLOGSeVazio("AchaUMDIndice( " + Indice + " )");
    return fsECF->AchaUMDIndice(Indice);
}

TBrioECFUnidadeMedida* TBrioECF::AchaUMDDescricao(const std::string& Descricao) {
    SetComandoLOGSeVazio("AchaUMDDescricao( " + Descricao + " )");
    return fsECF->AchaUMDDescricao(Descricao);
}

// The driver base reads the report counters through the component for the Z-reduction data.
void TBrioECF::LerTotaisRelatoriosGerenciais() {
    SetComandoLOG("LerTotaisRelatoriosGerenciais");
    fsECF->LerTotaisRelatoriosGerenciais();
}

// The printer is told first. If that raises, the name is not stored and the pending mark stays, so
// the identification is tried again later.
void TBrioECF::IdentificaOperador(const std::string& Nome) {
    SetComandoLOG("IdentificaOperador(" + Nome + ")");
    fsECF->IdentificaOperador(Nome);
    // Goes to the driver directly, because the component's own SetOperador would mark a changed
    // name as pending again.
    fsECF->SetOperador(Nome);
    fsIdentificarOperador = false;
}

// --- Fiscal coupon ------------------------------------------------------------

TBrioECFConsumidor& TBrioECF::Consumidor() const { return fsECF->Consumidor(); }

void TBrioECF::IdentificaConsumidor(const std::string& CPF_CNPJ, const std::string& Nome,
                                    const std::string& Endereco) {
    // Encoding and decoding again leaves the text as the printer's code page can represent it, so
    // what is stored agrees with what can be printed.
    const std::string nome = DecodificarPaginaDeCodigoECF(CodificarPaginaDeCodigoECF(Nome));
    const std::string endereco = DecodificarPaginaDeCodigoECF(CodificarPaginaDeCodigoECF(Endereco));
    Consumidor().AtribuiConsumidor(CPF_CNPJ, nome, endereco);
}

void TBrioECF::AbreCupom(const std::string& CPF_CNPJ, const std::string& Nome, const std::string& Endereco,
                         bool ModoPreVenda) {
    // Kept in a variable because identifying the operator sets a label of its own and this one has
    // to be put back.
    const std::string rotulo = "AbreCupom( " + CPF_CNPJ + ", " + Nome + ", " + Endereco + " )";
    SetComandoLOG(rotulo);
    ExecutaOperacao(
        [&] {
            Dispara(OnAntesAbreCupom, CPF_CNPJ, Nome, Endereco);
            // With the three texts blank, the consumer set by an earlier IdentificaConsumidor call
            // stays as it is instead of being overwritten with nothing.
            if (!rtl::Trim(rtl::Trim(CPF_CNPJ) + rtl::Trim(Nome) + rtl::Trim(Endereco)).empty())
                IdentificaConsumidor(CPF_CNPJ, Nome, Endereco);
            if (fsIdentificarOperador) {
                // The coupon is opened even if the operator cannot be identified; the pending mark
                // then remains for the next opening.
                try {
                    IdentificaOperador(Operador());
                } catch (...) {
                }
                // The opening's commands are logged under its own label.
                SetComandoLOG(rotulo);
            }
            // Passed on before the driver opens the coupon, so the opening already runs in the
            // requested mode. SubtotalizaCupom switches it off again.
            fsECF->SetModoPreVenda(ModoPreVenda);
        },
        [&] { fsECF->AbreCupom(); }, OnErrorAbreCupom, {},
        [&] { Dispara(OnDepoisAbreCupom, CPF_CNPJ, Nome, Endereco); });
}

void TBrioECF::LegendaInmetroProximoItem() {
    SetComandoLOG("LegendaInmetroProximoItem");
    fsECF->LegendaInmetroProximoItem();
}

namespace {

// Checks and defaults shared by the item and its discount.
void NormalizaDescontoAcrescimo(std::string& DescontoAcrescimo, std::string& TipoDescontoAcrescimo) {
    // Fills in the defaults, discount "D" and percentage "%". It has to run before
    // TestaDescontoAcrescimo, which looks at the first character of each text and expects them not
    // to be empty.
    DescontoAcrescimo = rtl::UpperCase(rtl::Trim(DescontoAcrescimo));
    if (DescontoAcrescimo.empty()) DescontoAcrescimo = "D";
    if (TipoDescontoAcrescimo.empty()) TipoDescontoAcrescimo = "%";
}

void TestaDescontoAcrescimo(double ValorDescontoAcrescimo, const std::string& DescontoAcrescimo,
                            const std::string& TipoDescontoAcrescimo) {
    if (ValorDescontoAcrescimo < 0) throw EBrioECFCMDInvalido("ValorDescontoAcrescimo deve ser positivo");
    // Only the first character counts, so "DESCONTO" is accepted as "D".
    if (DescontoAcrescimo[0] != 'A' && DescontoAcrescimo[0] != 'D')
        throw EBrioECFCMDInvalido("DescontoAcrescimo deve ser \"A\"-Acrescimo, ou \"D\"-Desconto");
    if (TipoDescontoAcrescimo[0] != '%' && TipoDescontoAcrescimo[0] != '$')
        throw EBrioECFCMDInvalido("TipoDescontoAcrescimo deve ser \"%\"-Porcentagem, ou \"$\"-Valor");
}

}  // namespace

// Sells one item: normalise, round, label, check, look up the rate, then call the driver between
// the two events. A refused argument raises before the before event and is not offered to
// OnErrorVendeItem. At the end it leaves the mark that lets Estado answer without asking the
// printer.
void TBrioECF::VendeItem(const std::string& Codigo, const std::string& Descricao, const std::string& AliquotaICMS,
                         double Qtd, double ValorUnitario, double ValorDescontoAcrescimo, const std::string& Unidade,
                         const std::string& TipoDescontoAcrescimo, const std::string& DescontoAcrescimo,
                         int CodDepartamento) {
    const std::string aliquota = rtl::UpperCase(rtl::Trim(AliquotaICMS));
    std::string descAcres = DescontoAcrescimo;
    std::string tipoDescAcres = TipoDescontoAcrescimo;
    NormalizaDescontoAcrescimo(descAcres, tipoDescAcres);
    const std::string unidade = rtl::Trim(Unidade).empty() ? std::string("UN") : Unidade;
    // Rounding comes before the checks, so they see what the printer would get. With three
    // decimals a quantity of 0.0004 becomes 0 and is refused below.
    const double qtd = rtl::RoundTo(Qtd, -DecimaisQtd());
    const double valorUnitario = rtl::RoundTo(ValorUnitario, -DecimaisPreco());

    const std::string rotulo = "VendeItem( " + Codigo + " , " + Descricao + " , " + aliquota + " , " + LogNum(qtd) +
                               " , " + LogNum(valorUnitario) + " , " + LogNum(ValorDescontoAcrescimo) + " , " +
                               unidade + " , " + tipoDescAcres + " , " + descAcres + " , " +
                               rtl::IntToStr(CodDepartamento) + " )";
    // Set ahead of the checks, so an item that is refused already has its own label in the log.
    SetComandoLOG(rotulo);

    if (qtd <= 0) throw EBrioECFCMDInvalido("Quantidade deve ser superior a 0.");
    if (valorUnitario <= 0) throw EBrioECFCMDInvalido("Valor Unitario deve ser superior a 0.");
    if (ValorDescontoAcrescimo < 0) throw EBrioECFCMDInvalido("ValorDescontoAcrescimo deve ser positivo");
    if (aliquota.empty()) throw EBrioECFCMDInvalido("Aliquota de ICMS não pode ser vazia.");
    TestaDescontoAcrescimo(ValorDescontoAcrescimo, descAcres, tipoDescAcres);

    // A copy, because the lookup may replace the text. The before event and the driver receive the
    // looked-up form, while the after event receives the caller's rate, trimmed and in upper case.
    std::string aliquotaECF = aliquota;
    AchaICMSAliquota(aliquotaECF);
    SetComandoLOG(rotulo);  // the lookup may have loaded a table under its own label

    // Noted before the sale and compared afterwards: a higher count means that a paper-out notice
    // came up in between, so the item does not settle the printer's state.
    const int avisosSemPapel = fsECF->AvisosSemPapel();
    const bool ok = ExecutaOperacao(
        [&] {
            Dispara(OnAntesVendeItem, Codigo, Descricao, aliquotaECF, qtd, valorUnitario, ValorDescontoAcrescimo,
                    unidade, tipoDescAcres, descAcres);
        },
        [&] {
            const TBrioECFClass::TLogDoItem log(*fsECF);
            fsECF->VendeItem(Codigo, CodificarPaginaDeCodigoECF(Descricao), aliquotaECF, qtd, valorUnitario,
                             ValorDescontoAcrescimo, unidade, tipoDescAcres, descAcres, CodDepartamento);
        },
        OnErrorVendeItem, {},
        [&] {
            Dispara(OnDepoisVendeItem, Codigo, Descricao, aliquota, qtd, valorUnitario, ValorDescontoAcrescimo,
                    unidade, tipoDescAcres, descAcres);
        });
    // A printer that took the item is in the sale; after a paper-out notice it is asked again.
    if (ok && fsECF->MovimentosVemDosComandos() && fsECF->AvisosSemPapel() == avisosSemPapel) {
        // Driver and count are stored together and are only meaningful as a pair. Estado compares
        // both, so a further command or a change of driver voids the mark. An error accepted by
        // the handler makes ok false and leaves no new mark.
        fsECFDoItem = fsECF;
        fsMovimentosDoItem = fsECF->Movimentos();
    }
}

void TBrioECF::DescontoAcrescimoItemAnterior(double ValorDescontoAcrescimo, const std::string& DescontoAcrescimo,
                                             const std::string& TipoDescontoAcrescimo, int NumItem) {
    std::string descAcres = DescontoAcrescimo;
    std::string tipoDescAcres = TipoDescontoAcrescimo;
    NormalizaDescontoAcrescimo(descAcres, tipoDescAcres);
    // Rounded to two decimals whether it is an amount or a percentage: 5.126 % becomes 5.13 %. The
    // sign is tested after the rounding.
    const double valor = Arredonda2(ValorDescontoAcrescimo);
    SetComandoLOG("DescontoAcrescimoItemAnterior( " + LogNum(valor) + " , " + descAcres + " , " + tipoDescAcres +
                  " , " + rtl::IntToStr(NumItem) + " )");
    TestaDescontoAcrescimo(valor, descAcres, tipoDescAcres);
    // Called without the event frame, so a driver error goes directly to the caller.
    fsECF->DescontoAcrescimoItemAnterior(valor, descAcres, tipoDescAcres, NumItem);
}

void TBrioECF::CancelaItemVendido(int NumItem) {
    SetComandoLOG("CancelaItemVendido( " + rtl::IntToStr(NumItem) + " )");
    ExecutaOperacao([&] { Dispara(OnAntesCancelaItemVendido, NumItem); },
                    [&] { fsECF->CancelaItemVendido(NumItem); }, OnErrorCancelaItemVendido, {},
                    [&] { Dispara(OnDepoisCancelaItemVendido, NumItem); });
}

void TBrioECF::CancelaItemVendidoParcial(int NumItem, double Quantidade) {
    // Uses the same number of decimals as the sale, so a cancelled part matches the quantities
    // sold.
    const double qtd = rtl::RoundTo(Quantidade, -DecimaisQtd());
    SetComandoLOG("CancelaItemVendidoParcial( " + rtl::IntToStr(NumItem) + " , " + LogNum(qtd) + " )");
    fsECF->CancelaItemVendidoParcial(NumItem, qtd);
}

void TBrioECF::CancelaDescontoAcrescimoItem(int NumItem, const std::string& TipoAcrescimoDesconto) {
    SetComandoLOG("CancelaDescontoAcrescimoItem( " + rtl::IntToStr(NumItem) + " , " + TipoAcrescimoDesconto + " )");
    fsECF->CancelaDescontoAcrescimoItem(NumItem, TipoAcrescimoDesconto);
}

// Closes the item phase with a discount or addition on the whole coupon. The value keeps its sign
// and is only rounded to cents.
void TBrioECF::SubtotalizaCupom(double DescontoAcrescimo, const std::string& MensagemRodape) {
    const double valor = Arredonda2(DescontoAcrescimo);
    // Kept for FechaCupom, which uses it when called without a text of its own. It is stored
    // before the driver call, so it remains even if the subtotal fails.
    fsMensagemRodape = NormalizaMensagemRodape(MensagemRodape);
    SetComandoLOG("SubtotalizaCupom( " + LogNum(valor) + " , " + fsMensagemRodape + " )");
    fsECF->SetModoPreVenda(false);
    // The before event sees the message as the caller wrote it; the driver and the after event get
    // the normalised one.
    ExecutaOperacao([&] { Dispara(OnAntesSubtotalizaCupom, valor, MensagemRodape); },
                    [&] { fsECF->SubtotalizaCupom(valor, fsMensagemRodape); }, OnErrorSubtotalizaCupom, {},
                    [&] { Dispara(OnDepoisSubtotalizaCupom, valor, fsMensagemRodape); });
}

void TBrioECF::CancelaDescontoAcrescimoSubTotal(char TipoAcrescimoDesconto) {
    SetComandoLOG("CancelaDescontoAcrescimoSubTotal( " + std::string(1, TipoAcrescimoDesconto) + " )");
    fsECF->CancelaDescontoAcrescimoSubTotal(TipoAcrescimoDesconto);
}

// Raises if the payment form is unknown or, when a linked coupon is wanted, does not permit one.
// The caller must have set its label already, since that label is saved and put back around the
// lookup.
void TBrioECF::TestaFormaPagamento(const std::string& CodFormaPagto, bool ImprimeVinculado) {
    // Loading the table labels its own reading; the operation's commands keep the operation's label.
    const std::string rotulo = ComandoLOG();
    TBrioECFFormaPagamento* fpg = AchaFPGIndice(CodFormaPagto);
    SetComandoLOG(rotulo);
    if (!fpg) throw EBrioECFErro(rtl::Format("Forma de Pagamento: %s inválida", {CodFormaPagto}));
    if (ImprimeVinculado && !fpg->PermiteVinculado)
        throw EBrioECFErro(rtl::Format("Forma de Pagamento: %s \nnão permite Cupom Vinculado", {CodFormaPagto}));
}

namespace {

std::string LimpaObservacao(const std::string& Observacao) {
    // Trailing blanks go first, then the breaks are removed without putting a space in their
    // place: "Obs 1\r\nObs 2" becomes "Obs 1Obs 2".
    std::string obs = rtl::TrimRight(Observacao);
    obs.erase(std::remove_if(obs.begin(), obs.end(), [](char c) { return c == '\r' || c == '\n'; }), obs.end());
    return obs;
}

}  // namespace

void TBrioECF::EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                               bool ImprimeVinculado, int CodMeioPagamento) {
    const std::string cod = rtl::Trim(CodFormaPagto);
    const std::string obs = LimpaObservacao(Observacao);
    const double valor = Arredonda2(Valor);
    SetComandoLOG("EfetuaPagamento( " + cod + " , " + LogNum(valor) + " , " + obs + ", " + LogBool(ImprimeVinculado) +
                  ", " + rtl::IntToStr(CodMeioPagamento) + " )");
    // Tested outside the event frame, so an invalid payment form fires neither the before event
    // nor the error handler.
    TestaFormaPagamento(cod, ImprimeVinculado);
    ExecutaOperacao([&] { Dispara(OnAntesEfetuaPagamento, cod, valor, obs, ImprimeVinculado); },
                    [&] { fsECF->EfetuaPagamento(cod, valor, obs, ImprimeVinculado, CodMeioPagamento); },
                    OnErrorEfetuaPagamento, {},
                    [&] { Dispara(OnDepoisEfetuaPagamento, cod, valor, obs, ImprimeVinculado); });
}

void TBrioECF::EstornaPagamento(const std::string& CodFormaPagtoEstornar, const std::string& CodFormaPagtoEfetivar,
                                double Valor, const std::string& Observacao) {
    const std::string estornar = rtl::Trim(CodFormaPagtoEstornar);
    const std::string efetivar = rtl::Trim(CodFormaPagtoEfetivar);
    const std::string obs = LimpaObservacao(Observacao);
    const double valor = Arredonda2(Valor);
    SetComandoLOG("EstornaPagamento( " + estornar + " , " + efetivar + " , " + LogNum(valor) + " , " + obs + " )");
    // Both forms have to exist before the printer is touched. Neither is asked for a linked
    // coupon, hence the false; each test puts this operation's label back.
    TestaFormaPagamento(estornar, false);
    TestaFormaPagamento(efetivar, false);
    fsECF->EstornaPagamento(estornar, efetivar, valor, obs);
}

std::string TBrioECF::GetRodapePaf() {
    const std::string md5 = rtl::Trim(InfoRodapeCupom().MD5());
    // The footer line exists only when an MD-5 was set; otherwise the empty result makes
    // FechaCupom leave the line out.
    return md5.empty() ? std::string() : "MD-5:" + md5;
}

// Builds the footer from several sources and closes the coupon: the text given here or else the
// one kept from the subtotal, the consumer's data and the MD-5 line. The text is then broken into
// lines and cut to what the printer takes.
void TBrioECF::FechaCupom(const std::string& Observacao, int IndiceBMP) {
    std::string obs = Observacao.empty() ? fsMensagemRodape : Observacao;
    const TBrioECFConsumidor& consumidor = Consumidor();
    // The consumer is added to the text only if the data has not been sent yet and the driver does
    // not print it in the footer itself; otherwise it would appear twice.
    if (!consumidor.Enviado() && !IdentificaConsumidorRodape()) {
        if (!consumidor.Documento().empty()) obs += "|CPF/CNPJ consumidor: " + consumidor.Documento();
        if (!consumidor.Nome().empty()) obs += "|Nome: " + consumidor.Nome();
        if (!consumidor.Endereco().empty()) obs += "|Endereco: " + consumidor.Endereco();
    }
    if (!rtl::Trim(obs).empty()) {
        // The pair goes first. If "\r" were replaced before it, each "\r\n" would turn into two
        // breaks.
        obs = rtl::StringReplace(obs, "\r\n", "\n", rtl::rfReplaceAll);
        obs = rtl::StringReplace(obs, "\r", "\n", rtl::rfReplaceAll);
    }
    obs = rtl::StringReplace(obs, "|", "\n", rtl::rfReplaceAll);
    const std::string rodapePaf = rtl::Trim(GetRodapePaf());
    // Placed at the top because the line limit below cuts from the end, so a long message loses
    // its last lines and not this one.
    if (!rodapePaf.empty()) obs = rodapePaf + "\n" + obs;
    if (NumMaxLinhasRodape() > 0) obs = AjustaLinhas(obs, Colunas(), NumMaxLinhasRodape());

    SetComandoLOG("FechaCupom( " + obs + " )");
    // The events and the label carry the text with its formatting tags; they are translated only
    // for the driver call.
    ExecutaOperacao([&] { Dispara(OnAntesFechaCupom, obs, IndiceBMP); },
                    [&] { fsECF->FechaCupom(DecodificarTagsFormatacao(obs, true), IndiceBMP); }, OnErrorFechaCupom,
                    {},
                    [&] {
                        // The closing's after-event comes before the coupon's state is cleared.
                        if (OnDepoisFechaCupom) OnDepoisFechaCupom(DecodificarPaginaDeCodigoECF(obs), IndiceBMP);
                        // Clears what belongs to this coupon so the next one does not inherit it.
                        // As part of the last step this also happens after an error that the
                        // handler accepted, but not when the error is passed on.
                        fsMensagemRodape.clear();
                        Consumidor().Zera();
                        InfoRodapeCupom().Clear();
                    });
}

void TBrioECF::CancelaCupom(int NumCOOCancelar) {
    SetComandoLOG("CancelaCupom");
    ExecutaOperacao([&] { Dispara(OnAntesCancelaCupom, this); }, [&] { fsECF->CancelaCupom(NumCOOCancelar); },
                    OnErrorCancelaCupom,
                    [&] {
                        // Unlike in FechaCupom, the clearing comes before the after event, so its
                        // handler finds the message and the consumer already empty.
                        fsMensagemRodape.clear();
                        Consumidor().Zera();
                    },
                    [&] { Dispara(OnDepoisCancelaCupom, this); });
}

// --- Other driver operations ---------------------------------------------------

void TBrioECF::CorrigeEstadoErro(bool Reducao) {
    // The operations from here to the end only set a label and call the driver. They have no
    // before or after event and no error handler, so a driver error reaches the caller unchanged.
    SetComandoLOG("CorrigeEstadoErro( " + LogBool(Reducao) + " )");
    fsECF->CorrigeEstadoErro(Reducao);
}

void TBrioECF::PreparaTEF() {
    SetComandoLOG("PreparaTEF");
    fsECF->PreparaTEF();
}

void TBrioECF::MudaHorarioVerao() {
    SetComandoLOG("MudaHorarioVerao");
    fsECF->MudaHorarioVerao();
}

// States the wanted setting, where the overload without an argument leaves the choice to the
// driver.
void TBrioECF::MudaHorarioVerao(bool EHorarioVerao) {
    SetComandoLOG("MudaHorarioVerao( " + LogBool(EHorarioVerao) + " )");
    fsECF->MudaHorarioVerao(EHorarioVerao);
}

void TBrioECF::MudaArredondamento(bool Arredondar) {
    SetComandoLOG("MudaArredondamento( " + LogBool(Arredondar) + " )");
    fsECF->MudaArredondamento(Arredondar);
}

void TBrioECF::SegundaViaVinculado() {
    SetComandoLOG("SegundaViaVinculado");
    fsECF->SegundaViaVinculado();
}

void TBrioECF::ReimpressaoVinculado() {
    SetComandoLOG("ReimpressaoVinculado");
    fsECF->ReimpressaoVinculado();
}

void TBrioECF::NaoFiscalCompleto(const std::string& CodCNF, double Valor, const std::string& CodFormaPagto,
                                 const std::string& Obs, int IndiceBMP) {
    // Only the amount is adjusted, to two decimals. The codes and the text go to the driver as
    // given, and the payment form is not looked up here first.
    const double valor = Arredonda2(Valor);
    SetComandoLOG("NaoFiscalCompleto( " + CodCNF + " , " + LogNum(valor) + " , " + CodFormaPagto + " , " + Obs +
                  " , " + rtl::IntToStr(IndiceBMP) + " )");
    fsECF->NaoFiscalCompleto(CodCNF, valor, CodFormaPagto, Obs, IndiceBMP);
}

void TBrioECF::CancelaItemNaoFiscal(int AItem) {
    SetComandoLOG("CancelaItemNaoFiscal( " + rtl::IntToStr(AItem) + " )");
    fsECF->CancelaItemNaoFiscal(AItem);
}

}  // namespace ecf
