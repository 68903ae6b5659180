#pragma once
// Wire protocol of the DataRegis fiscal printers: the block frame FEh, sequence, command letter,
// length and sum check; the reply's first byte (04h done, 06h accepted: ask the status, 08h data
// follow) and its data blocks; the printer's error letters and status letters. No I/O here: the
// driver and the simulator share it.
#include <cstdint>
#include <string>

#include "ecf/BrioECFTipos.h"

namespace ecf::dataregis {

constexpr char INICIO = '\xfe';
constexpr char EOT = '\x04';
constexpr char ACK = '\x06';
constexpr char DADOS = '\x08';
constexpr char SUB = '\x1a';
constexpr char CR = '\r';

// 1 to 250, then 1 again.
int ProximaSequencia(int Seq);
// Sum modulo 256 of the bytes.
uint8_t Soma(const std::string& Bytes);
// FEh, Seq, the command letter, the number of parameter bytes, the parameters, the sum check of
// letter, length and parameters.
std::string MontaFrame(int Seq, const std::string& Comando);

// One frame at the start of Bytes: its sequence and command text; Tamanho is the frame's length
// (0 when the bytes do not hold one whole frame yet), Valido false for a wrong check byte.
struct TFrame {
    size_t Tamanho = 0;
    bool Valido = false;
    int Seq = 0;
    std::string Comando;
};
TFrame LeFrame(const std::string& Bytes);

// A reply data block: FEh, Seq, letter, length, data, check, [SUB when last], CR.
std::string MontaBloco(int Seq, char Letra, const std::string& Dados, bool Ultimo);

// The data of a raw reply: every block's data, in order, without header, check byte and SUB.
std::string ExtraiResposta(const std::string& Resposta);
// True when every block of the reply carries its right check byte (and at least one block).
bool BlocosValidos(const std::string& Resposta);

// What the bytes read so far are: not complete yet; the printer accepted the command and its
// status must be asked ("06h CR"); a data block arrived and must be acknowledged with EOT (Fim
// tells whether it was the last); or the reply is complete.
enum class TLeitura { Incompleta, PedeStatus, Bloco, Completa };
struct TFimLeitura {
    TLeitura Tipo = TLeitura::Incompleta;
    bool Fim = false;
};
TFimLeitura AnalisaLeitura(const std::string& Resposta);

// The printer's text for an error letter (empty for "K", no error); 01h and 02h are the driver's
// own codes for a reply of another command and for an unreadable error.
std::string MensagemErro(char Letra);

// State from the status query's first letter.
TBrioECFEstado EstadoDaLetra(char Letra);

enum TDataRegisFamilia { drOutra, drVersao03, drVersao04, drVersao05ou06 };
// By the last two characters of the firmware version.
TDataRegisFamilia Familia(const std::string& Versao);

}  // namespace ecf::dataregis
