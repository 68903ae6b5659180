#pragma once
// The NFC-e issue of a closed sale: the document built from the order, signed, stored (file
// and data base) and validated, sent to the authority and, when the authority cannot be
// reached, issued again in off-line contingency; the key and protocol stored with the order
// and the consumer receipt printed. The sale screen's closing calls it in NFC-e mode and
// confirms the order only when it succeeds.
#include <string>

// True when the order holds an authorised or a contingency document. False, with the
// message shown and the order left without a key (pending), when the document could not be
// built, signed, stored or validated, when the authority rejected it (a rejection code: a
// contingency copy could never be authorised) or when the contingency copy failed.
bool EmitirNFCeFechamento(int idPedido);

// The contingency list's send of one order's document: a key the authority already
// authorised only updates the order; otherwise the stored XML is sent again (issued now,
// batch "hhmm") and the authorisation stored. False, with the message shown, when nothing
// was sent or accepted; `semXML` tells that the data base holds no XML for the key.
bool EnviarNFCeContingencia(int idPedido, const std::string& chave, bool* semXML = nullptr);

// The contingency list's send of a document the operator found as a file: refused when the
// file holds another key; otherwise as above, the file's name stored with the order.
bool EnviarNFCeArquivo(int idPedido, const std::string& chave, const std::string& arquivo);

// The contingency list's rebuild of a document whose XML the data base lost: the order's
// document built again with the emission type and numeric code of its key and its first issue
// and exit times, signed, saved, validated and stored. True when the rebuilt document has the
// key; false, with the message shown, otherwise (nothing stored then).
bool RegerarXMLNFCe(int idPedido, const std::string& chave);
