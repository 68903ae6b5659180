/*
 * Shows earlier plate changes of the pumps and registers new ones, either for a discontinuity
 * picked from a list or for a nozzle typed by the operator. Both routes store the nozzle, its ids
 * and two totalizer readings in members, then open the data panel; confirming saves the record
 * from those members and the panel's fields, prints the report and resets the form. The current
 * rows of DmPosto are shared state: the nozzle must be positioned before the panel is filled.
 * Pending dispensings are emitted before the panel opens and again after a record is saved.
 */
#include "fuel/uFrmCadPlacasAbastec.h"

#include <QAction>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "fuel/uDmPosto.h"
#include "fuel/uFrmCupomAbastecimento.h"
#include "fuel/uFrmProdPosto.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Dialogs.h"

namespace {

// Both directions go through UTF-8, so accents survive. S also trims, so a field holding only
// blanks reaches the data module as an empty string.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QLineEdit* e) { return rtl::Trim(e->text().toStdString()); }
double T3(double v) { return TruncaDecimais(3, v).ToDouble(); }
void Aviso(const std::string& t) { ui::MessageDlg(t, ui::TMsgDlgType::mtWarning, ui::mbOK); }

// Creates a field, limits its length and adds it to the form as a labelled row. The parent given
// as dono owns the widget, so nobody deletes it by hand.
QLineEdit* Campo(QFormLayout* f, QWidget* dono, const char* rotulo, int max = 44) {
    auto* e = new QLineEdit(dono);
    e->setMaxLength(max);
    f->addRow(QString::fromUtf8(rotulo), e);
    return e;
}

}  // namespace

TFrmCadPlacasAbastec::TFrmCadPlacasAbastec(QWidget* parent) : TFrmPadrao(parent) {
    SetCaption("Cadastro de Troca de Placas");
    SetClientWidth(960);
    SetClientHeight(640);
    auto* raiz = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    raiz->addLayout(topo);
    // Builds a labelled box in the top row. The event filter installed on it is what brings its
    // Enter key and focus changes to eventFilter.
    auto caixa = [&](const char* r, const char* nome, int largura) {
        auto* rotulo = new QLabel(QString::fromUtf8(r), this);
        topo->addWidget(rotulo);
        auto* c = new QComboBox(this);
        c->setObjectName(nome);
        c->setMinimumWidth(largura);
        rotulo->setBuddy(c);
        topo->addWidget(c);
        c->installEventFilter(this);
        return c;
    };
    CbxBomba = caixa("Bomba", "CbxBomba", 180);
    CbxTanque = caixa("Tanque", "CbxTanque", 180);
    CbxBico = caixa("Bico", "CbxBico", 80);
    auto* localizar = new QPushButton("Localizar Anteriores", this);
    topo->addWidget(localizar);
    topo->addStretch(1);
    // The ten columns stand in the same order as the fields selected in LocalizarAnteriores, which
    // fills them by index; change both together.
    GridPlacas = new QTableWidget(0, 10, this);
    GridPlacas->setHorizontalHeaderLabels({QString::fromUtf8("Nº Bico"), "Data", "hora", "CNPJ Empresa",
                                           QString::fromUtf8("CPF Técnico"), "Enc. Placa Antiga", "Enc. Placa Nova",
                                           QString::fromUtf8("Nº Lacre removido"), QString::fromUtf8("Nº Lacre Novo"),
                                           "Motivo da troca"});
    GridPlacas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridPlacas->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridPlacas->horizontalHeader()->setStretchLastSection(true);
    // Each column at least as wide as its caption.
    GridPlacas->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
    raiz->addWidget(new QLabel(" Bicos da Bomba ", this));
    raiz->addWidget(GridPlacas, 1);

    PnDados = new QFrame(this);
    PnDados->setFrameShape(QFrame::StyledPanel);
    auto* dados = new QHBoxLayout(PnDados);
    auto* esquerda = new QFormLayout;
    dados->addLayout(esquerda);
    EdtMotivo = Campo(esquerda, PnDados, "Motivo Troca");
    EdtData = Campo(esquerda, PnDados, "Data da Troca", 10);
    EdtHora = Campo(esquerda, PnDados, "Hora da Troca", 8);
    EdtData->setInputMask("99/99/0000;_");
    EdtHora->setInputMask("90:00:00;_");
    // Date and time are filled in by PreenchePainel when the panel opens, and the operator cannot
    // alter them.
    EdtData->setReadOnly(true);
    EdtHora->setReadOnly(true);
    EdtJustifica = Campo(esquerda, PnDados, "Justificativa");
    EdtJustifica1 = Campo(esquerda, PnDados, "Justificativa");
    EdtJustifica2 = Campo(esquerda, PnDados, "Justificativa");
    EdtMedidas = Campo(esquerda, PnDados, "Medidas");
    EdtMedidas1 = Campo(esquerda, PnDados, "Medidas");
    EdtMedidas2 = Campo(esquerda, PnDados, "Medidas");
    auto* direita = new QFormLayout;
    dados->addLayout(direita);
    EdtEncOcorrencia = Campo(direita, PnDados, "Enc. Ocoreência", 20);
    EdtEncAtual = Campo(direita, PnDados, "Enc. Atual", 20);
    EdtNumBomba = Campo(direita, PnDados, "Bomba", 5);
    EdtNumBico = Campo(direita, PnDados, "Num. Bico", 2);
    EdtNumTanque = Campo(direita, PnDados, "Tanque", 5);
    for (QLineEdit* e : {EdtEncOcorrencia, EdtEncAtual, EdtNumBomba, EdtNumBico, EdtNumTanque}) e->setReadOnly(true);
    // The technician's fields sit in a frame of their own so that PreenchePainel can hide them all
    // at once for a discontinuity, which does not use them.
    PnTecnico = new QFrame(PnDados);
    auto* tecnico = new QFormLayout(PnTecnico);
    EdtCNPJ = Campo(tecnico, PnTecnico, "CNPJ Empresa", 20);
    EdtCPF = Campo(tecnico, PnTecnico, "CPF Técnico", 20);
    EdtLacreRemovido = Campo(tecnico, PnTecnico, "Lacre Removido", 20);
    EdtLacreAplicado = Campo(tecnico, PnTecnico, "Lacre Aplicado", 20);
    direita->addRow(PnTecnico);
    auto* confirma = new QPushButton("Confirmar", PnDados);
    auto* cancela = new QPushButton("Cancelar", PnDados);
    direita->addRow(confirma, cancela);
    raiz->addWidget(PnDados);
    PnDados->setVisible(false);

    auto* botoes = new QHBoxLayout;
    raiz->addLayout(botoes);
    auto* novo = new QPushButton("Efetuar novo registro ", this);
    auto* nota = new QPushButton(QString::fromUtf8("Lançar nota em contigência"), this);
    auto* troca = new QPushButton("Efetuar troca de placas", this);
    for (QPushButton* b : {novo, nota, troca}) botoes->addWidget(b);
    QObject::connect(localizar, &QPushButton::clicked, this, [this] { LocalizarAnteriores(); });
    QObject::connect(novo, &QPushButton::clicked, this, [this] { EfetuarNovoRegistro(); });
    QObject::connect(nota, &QPushButton::clicked, this, [this] {
        // An optional hook: the button does nothing while it is not set.
        if (NotaContingencia) NotaContingencia();
    });
    QObject::connect(troca, &QPushButton::clicked, this, [this] { EfetuarTrocaPlacas(); });
    QObject::connect(confirma, &QPushButton::clicked, this, [this] { Confirmar(); });
    QObject::connect(cancela, &QPushButton::clicked, this, [this] { Cancelar(); });

    // Ctrl+Alt+M: the Menu Fiscal, as on the dispensing screen.
    auto* menuFiscal = new QAction("Menu Fiscal", this);
    menuFiscal->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M));
    menuFiscal->setShortcutContext(Qt::WindowShortcut);
    // A QAction's shortcut works only once the action belongs to a widget, so creating it with a
    // parent is not enough.
    addAction(menuFiscal);
    QObject::connect(menuFiscal, &QAction::triggered, this, [] {
        if (TFrmCupomAbastecimento::MostraMenuFiscal) TFrmCupomAbastecimento::MostraMenuFiscal();
    });
    // Kept in a member that can be replaced, so the choice need not come from this dialog.
    // EfetuarNovoRegistro takes a result of zero or less as no choice.
    EscolhePerda = [this] {
        TFrmDescontinuidade lista(this);
        lista.ShowModal();
        return lista.sIDPerda;
    };
    // The boxes are loaded each time the form is shown, not in the constructor, so they reflect
    // the pumps and tanks registered by then.
    OnShow = [this](QObject*) {
        CarregaCaixas();
        CbxBomba->setFocus();
    };
}

// The pumps and tanks, each shown by its number and description, none chosen.
void TFrmCadPlacasAbastec::CarregaCaixas() {
    // Each entry carries two numbers: the record id at position 0, used by SaiTanque to load
    // nozzles, and the visible number at position 1, used by LocalizarAnteriores as a filter.
    const auto enche = [](QComboBox* caixa, db::TClientDataSet& ds, const char* numero) {
        caixa->clear();
        for (ds.First(); ds.Active() && !ds.Eof(); ds.Next())
            caixa->addItem(Q(ds.FieldByName(numero).AsString() + " - " + rtl::Trim(ds.FieldByName("DESCRICAO").AsString())),
                           QVariantList{ds.FieldByName("ID").AsInteger(), ds.FieldByName(numero).AsInteger()});
        // Qt selects the first entry added to an empty box. Without this reset, the search would
        // filter by a pump and a tank nobody chose.
        caixa->setCurrentIndex(-1);
    };
    DmPosto->Dados_Bomba();
    enche(CbxBomba, DmPosto->CdsBombas, "BOMBA_NUMERO");
    DmPosto->Dados_Tanque();
    enche(CbxTanque, DmPosto->CdsTanques, "TANQUE_NUMERO");
    CbxBico->clear();
}

// Reloads the nozzles for the chosen pump and tank. The list is emptied before the check, so a
// missing choice does not leave nozzles of an earlier pair on view.
void TFrmCadPlacasAbastec::SaiTanque() {
    CbxBico->clear();
    if (CbxBomba->currentIndex() < 0 || CbxTanque->currentIndex() < 0) {
        Aviso("É necessário selecionar o bomba e o tanque!");
        return;
    }
    const int bomba = CbxBomba->currentData().toList().value(0).toInt();
    const int tanque = CbxTanque->currentData().toList().value(0).toInt();
    db::TClientDataSet& bicos = DmPosto->CdsBicos;
    if (DmPosto->Dados_Bicos(bomba, tanque))
        for (bicos.First(); !bicos.Eof(); bicos.Next())
            CbxBico->addItem(Q(rtl::Trim(bicos.FieldByName("BICO_CONCENTRADOR").AsString())),
                             bicos.FieldByName("ID").AsInteger());
    // Picks the first nozzle, or none when the pair has no nozzles.
    CbxBico->setCurrentIndex(CbxBico->count() > 0 ? 0 : -1);
}

// Enter moves on from each box; leaving "Tanque" (not for its own list) loads the nozzles.
bool TFrmCadPlacasAbastec::eventFilter(QObject* watched, QEvent* event) {
    auto* caixa = qobject_cast<QComboBox*>(watched);
    if (caixa && (caixa == CbxBomba || caixa == CbxTanque || caixa == CbxBico)) {
        if (event->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(event)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                focusNextChild();
                // Returning true consumes the key, so Enter does not go on to the box or trigger a
                // button of the form.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && caixa == CbxTanque) {
            const Qt::FocusReason motivo = static_cast<QFocusEvent*>(event)->reason();
            // Opening the drop-down list or switching windows also takes the focus away, though
            // the operator has not left the field. The visibility test keeps the warning from
            // appearing while the form closes.
            if (motivo != Qt::PopupFocusReason && motivo != Qt::ActiveWindowFocusReason && isVisible()) SaiTanque();
        }
    }
    return TFrmPadrao::eventFilter(watched, event);
}

TFrmCadPlacasAbastec::~TFrmCadPlacasAbastec() = default;

// Lists earlier records, narrowed by the boxes that have a choice; with none chosen, all are
// shown. The "where 1 = 1" lets each filter start with "and". The left joins keep records whose
// nozzle, pump or tank no longer exists, as long as no filter rules them out.
void TFrmCadPlacasAbastec::LocalizarAnteriores() {
    std::vector<std::string> sql = {
        "select b.bico_concentrador, p.data, p.hora, p.cnpj, p.cpf, p.encerrante_out, p.encerrante_in,",
        "p.num_lacre_out, p.num_lacre_in, p.motivo from placas_abastec p",
        "left outer join tanques_abastec t on t.id = p.id_tanque",
        "left outer join bombas_abastec bo on bo.id = p.id_bomba",
        "left outer join bicos_abastec b on b.id = p.id_bico where 1 = 1"};
    // The numbers shown in the boxes, when chosen.
    const bool comTanque = CbxTanque->currentIndex() >= 0, comBomba = CbxBomba->currentIndex() >= 0;
    // With nothing chosen this yields 0, which is never bound, because the flags above guard both
    // the clause and its parameter.
    const int tanque = CbxTanque->currentData().toList().value(1).toInt();
    const int bomba = CbxBomba->currentData().toList().value(1).toInt();
    if (comTanque) sql.push_back("and t.tanque_numero = :pTanque");
    if (comBomba) sql.push_back("and bo.bomba_numero = :pBomba");
    sql.push_back("order by p.data asc, p.hora desc");
    TConsulta c({});
    for (const std::string& l : sql) c.q.SQL.Add(l);
    if (comTanque) c.P("pTanque").SetAsInteger(tanque);
    if (comBomba) c.P("pBomba").SetAsInteger(bomba);
    GridPlacas->setRowCount(0);
    for (c.q.Open(); !c.q.Eof(); c.q.Next()) {
        const int r = GridPlacas->rowCount();
        GridPlacas->insertRow(r);
        // Indexes 1 and 2 are the date and the time, 5 and 6 the old and the new totalizer; these
        // four need a format of their own, the rest are shown as text.
        for (int i = 0; i < 10; ++i) {
            db::TField& f = c.q.Fields(i);
            std::string t = f.AsString();
            if (i == 1) t = rtl::FormatDateTime("dd/mm/yyyy", f.AsDateTime());
            if (i == 2) t = rtl::FormatDateTime("hh:nn:ss", f.AsDateTime());
            if (i == 5 || i == 6) t = rtl::FormatFloat("0.000", f.AsFloat());
            GridPlacas->setItem(r, i, new QTableWidgetItem(Q(rtl::Trim(t))));
        }
    }
    GridPlacas->resizeColumnsToContents();
    if (GridPlacas->rowCount() > 0) GridPlacas->setFocus();
    else CbxBomba->setFocus();
}

// A missing DmQuendor counts as a failure. The warning is given here, so callers merely stop.
bool TFrmCadPlacasAbastec::EmitePendentes() {
    if (DmQuendor && DmQuendor->LocalizaEmiteAbastecPendente(0)) return true;
    Aviso("Erro ao emitir abastecimentos pendentes, entre em contato com o suporte!");
    return false;
}

// Fills the panel from the members and from the current tank and pump rows of DmPosto, so
// PosicionaBico has to run first. The panel is made visible before the focus is set, since a
// hidden field cannot take it at once.
void TFrmCadPlacasAbastec::PreenchePainel(bool tecnico) {
    EdtEncOcorrencia->setText(Q(rtl::FormatFloat("0.000", sEncOcorrencia)));
    EdtEncAtual->setText(Q(rtl::FormatFloat("0.000", sEncAtual)));
    EdtNumTanque->setText(Q(DmPosto->CdsTanques.FieldByName("TANQUE_NUMERO").AsString()));
    EdtNumBomba->setText(Q(DmPosto->CdsBombas.FieldByName("BOMBA_NUMERO").AsString()));
    EdtNumBico->setText(Q(ZerosEsquerda(sNumBico, 2)));
    EdtData->setText(Q(rtl::FormatDateTime("dd/mm/yyyy", DataAtual())));
    EdtHora->setText(Q(rtl::FormatDateTime("hh:nn:ss", rtl::Now())));
    PnTecnico->setVisible(tecnico);
    PnDados->setVisible(true);
    if (tecnico) EdtCNPJ->setFocus();
    else EdtMotivo->setFocus();
}

// Positions the data module on the nozzle, its pump, its tank and the tank's product.
static bool PosicionaBico(const std::string& bico, int& idBico, int& idBomba, int& idTanque) {
    // On an unknown nozzle the three ids keep their old values. Otherwise the order matters: the
    // pump and tank ids come from the nozzle row, and the product id from the tank row just
    // loaded.
    if (!DmPosto->Dados_Bicos(bico)) return false;
    idBico = DmPosto->CdsBicos.FieldByName("ID").AsInteger();
    idBomba = DmPosto->CdsBicos.FieldByName("ID_BOMBA").AsInteger();
    idTanque = DmPosto->CdsBicos.FieldByName("ID_TANQUE").AsInteger();
    DmPosto->Dados_Bomba(idBomba);
    DmPosto->Dados_Tanque(idTanque);
    if (DmProdutos) DmProdutos->Dados_Produto(DmPosto->CdsTanques.FieldByName("ID_PRODUTO").AsInteger());
    return true;
}

// Handles a chosen discontinuity in one of two ways: its volume is accepted as a real dispensing
// and registered at once, or the panel opens to record the discontinuity itself. Refusing both
// offers the contingency note, if volume remains.
void TFrmCadPlacasAbastec::EfetuarNovoRegistro() {
    const int perda = EscolhePerda ? EscolhePerda() : 0;
    if (perda <= 0) return;
    std::string bico;
    double ef = 0, ea = 0;
    rtl::TDateTime data = 0, hora = 0;
    if (!DmPosto->RetornaDadosBicoPerda(perda, bico, ef, ea, data, hora)) {
        Aviso("Erro ao selecionar os dados da descontinuidade!");
        return;
    }
    sIDPerda = perda;
    sNumBico = bico;
    sEncOcorrencia = ef;
    // Volume still waiting to be processed is taken off the live totalizer: 1050.500 with 20.500
    // pending gives 1030.000.
    sEncAtual = T3(T3(DmPosto->RetornaEncBicoConcentrador(bico)) - T3(DmPosto->RetornaVolAbastPendente(bico)));
    PosicionaBico(bico, FIDBico, FIDBomba, FIDTanque);
    const double preco = DmProdutos ? DmProdutos->CdsProdutos.FieldByName("PRECO_VENDA").AsFloat() : 0;
    // The flag spares later records on this form a repeated first emission. It is set only on
    // success, so a failed attempt is tried again next time.
    if (!sPendentesEmitidos) {
        if (!EmitePendentes()) return;
        sPendentesEmitidos = true;
    }
    DmPosto->Dados_Bicos_Perda(perda);
    // Only the part not yet covered by notes is offered: a loss of 50 litres with 20 already on
    // notes leaves 30.
    const double volume = DmPosto->CdsBicoPerda.FieldByName("VOLUME").AsFloat() -
                          (DmQuendor ? DmQuendor->RetornaVolNotasDescontinuidade(perda) : 0);
    if (volume > 0 &&
        MensagemConfirmacao("O volume de " + rtl::FormatFloat("0.000", volume) + ", é um abastecimento válido?")) {
        DmPosto->RegistraAbastecimentos(bico, rtl::FormatDateTime("dd/mm/yyyy", data),
                                        rtl::FormatDateTime("hh:nn:ss", hora), ea, volume, preco, preco * volume,
                                        false, true, "");
        if (DmPosto->Dados_Bicos_Perda(perda)) {
            DmPosto->CdsBicoPerda.Edit();
            DmPosto->CdsBicoPerda.FieldByName("PENDENTE").SetAsString("N");
            GravaDataSet(DmPosto->CdsBicoPerda);
        }
        // This emission ignores the flag, because a dispensing was registered just above. If it
        // fails, the temporary records stay where they are, as the move comes after it.
        if (!EmitePendentes()) return;
        DmPosto->MoveAbastecimentosTemporarios(bico);
        return;
    }
    if (MensagemConfirmacao("Confirma o registro da descontinuidade do encerrante?")) {
        // The emission and the questions come between the first positioning and this point, so the
        // shared datasets are set on the nozzle again before the panel reads them.
        PosicionaBico(bico, FIDBico, FIDBomba, FIDTanque);
        PreenchePainel(false);
    } else if (volume > 0 && MensagemConfirmacao("Deseja informar outras notas em contingência?")) {
        if (NotaContingencia) NotaContingencia();
    }
}

// Registers a plate change for a typed nozzle. The number is brought to two places first, so "3"
// is looked up as "03".
void TFrmCadPlacasAbastec::EfetuarTrocaPlacas() {
    std::string bico;
    if (!ui::InputQuery("Informe o bico", "Num. do Bico:", bico)) return;
    bico = ZerosEsquerda(rtl::Trim(bico), 2);
    if (!VerificaBicoCadastrado(bico)) {
        Aviso("Não foi encontrado o bico selecionado no cadastro!");
        return;
    }
    sNumBico = bico;
    // Tells Confirmar that no discontinuity belongs to this record; a value left from an earlier
    // one would be closed by mistake.
    sIDPerda = 0;
    sEncAtual = T3(DmPosto->RetornaEncBicoConcentrador(bico));
    sEncOcorrencia = T3(DmPosto->RetornaEncerranteFim(bico, DmPosto->DataMovimento()));
    // Equal readings mean the totalizer did not jump, so there is nothing to register and the
    // operation ends without a message. Both values went through T3, which makes the exact
    // comparison workable.
    if (sEncAtual == sEncOcorrencia) return;
    PosicionaBico(bico, FIDBico, FIDBomba, FIDTanque);
    if (!EmitePendentes()) return;
    if (MensagemConfirmacao("Confirma o registro de manutenção de bombas?")) {
        PosicionaBico(bico, FIDBico, FIDBomba, FIDTanque);
        PreenchePainel(true);
    }
}

// Saves the maintenance record first; the steps after it depend on that success. On failure the
// form is reset, and the discontinuity stays pending.
void TFrmCadPlacasAbastec::Confirmar() {
    const rtl::TDateTime data = rtl::StrToDateDef(S(EdtData), DataAtual());
    rtl::TDateTime hora = 0;
    if (!rtl::TryStrToTime(S(EdtHora), hora)) hora = HoraAtual();
    if (!DmPosto->Gera_Registro_Manutencao_Bomba(FIDBomba, FIDTanque, sEncOcorrencia, sEncAtual, FIDBico, data, hora,
                                                 S(EdtCNPJ), S(EdtCPF), S(EdtLacreRemovido), S(EdtLacreAplicado),
                                                 S(EdtMotivo), "", "", S(EdtJustifica), S(EdtJustifica1),
                                                 S(EdtJustifica2), S(EdtMedidas), S(EdtMedidas1), S(EdtMedidas2))) {
        ui::MessageDlg("Erro ao processar registro de bicos da bomba!", ui::TMsgDlgType::mtError, ui::mbOK);
        Reinicia(true);
        return;
    }
    // The discontinuity stops being pending only once its record exists.
    if (sIDPerda > 0 && DmPosto->Dados_Bicos_Perda(sIDPerda)) {
        DmPosto->CdsBicoPerda.Edit();
        DmPosto->CdsBicoPerda.FieldByName("PENDENTE").SetAsString("N");
        GravaDataSet(DmPosto->CdsBicoPerda);
    }
    // The report is skipped when the fiscal module is absent; the saved record stands without it.
    if (DmQuendor && DmQuendor->PAFECF)
        DmQuendor->PAFECF->RelatorioDescontinuidadeEncerrante(
            S(EdtNumBomba), S(EdtNumBico), S(EdtMotivo), S(EdtJustifica), S(EdtJustifica1), S(EdtJustifica2),
            S(EdtMedidas), S(EdtMedidas1), S(EdtMedidas2), data, hora, sEncAtual, sEncOcorrencia);
    // Temporary dispensings are moved only after a successful emission and only for a
    // discontinuity. The nozzle is read again from the loss; the other values returned are not
    // used.
    if (EmitePendentes() && sIDPerda > 0) {
        std::string bico;
        double ef = 0, ea = 0;
        rtl::TDateTime d = 0, h = 0;
        if (DmPosto->RetornaDadosBicoPerda(sIDPerda, bico, ef, ea, d, h)) DmPosto->MoveAbastecimentosTemporarios(bico);
    }
    Reinicia(true);
}

void TFrmCadPlacasAbastec::Cancelar() { Reinicia(false); }

// After a confirmation the boxes are reloaded, which also drops their selection; after a
// cancellation they keep it, so the operator can carry on with the same pump and tank.
void TFrmCadPlacasAbastec::Reinicia(bool reabre) {
    for (QLineEdit* e : {EdtCNPJ, EdtCPF, EdtLacreRemovido, EdtLacreAplicado, EdtMotivo}) e->clear();
    PnDados->setVisible(false);
    if (reabre) {
        CarregaCaixas();
    }
    CbxBomba->setFocus();
}
