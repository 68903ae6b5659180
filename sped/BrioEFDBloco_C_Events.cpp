/*
 * Binds handlers to the write events of block C records. A setter takes its handler by value and
 * moves it into the member of the same name, where the getters declared in the class read it back.
 * No setter calls a handler or depends on another one, so handlers can be bound in any order.
 */
#include "sped/BrioEFDBloco_C_Events.h"

namespace sped {

// Only the owner is stored here; the handler members start default-constructed, with nothing bound
// by this class.
TEventsBloco_C::TEventsBloco_C(TBrioSPEDFiscal* AOwner) : FOwner(AOwner) {}

// Taking the handler by value lets a caller pass a temporary or keep its own copy, and the move
// then avoids a second copy. A new handler replaces the old one, as there is no list of handlers.
void TEventsBloco_C::SetOnBeforeWriteRegistroC111(TWriteRegistroEvent Value) { FOnBeforeWriteRegistroC111 = std::move(Value); }

void TEventsBloco_C::SetOnBeforeWriteRegistroC120(TWriteRegistroEvent Value) { FOnBeforeWriteRegistroC120 = std::move(Value); }

void TEventsBloco_C::SetOnBeforeWriteRegistroC170(TWriteRegistroEvent Value) { FOnBeforeWriteRegistroC170 = std::move(Value); }

void TEventsBloco_C::SetOnBeforeWriteRegistroC470(TWriteRegistroEvent Value) { FOnBeforeWriteRegistroC470 = std::move(Value); }

void TEventsBloco_C::SetOnBeforeWriteRegistroC510(TWriteRegistroEvent Value) { FOnBeforeWriteRegistroC510 = std::move(Value); }

void TEventsBloco_C::SetOnWriteRegistroC111(TWriteRegistroEvent Value) { FOnWriteRegistroC111 = std::move(Value); }

void TEventsBloco_C::SetOnWriteRegistroC120(TWriteRegistroEvent Value) { FOnWriteRegistroC120 = std::move(Value); }

void TEventsBloco_C::SetOnWriteRegistroC170(TWriteRegistroEvent Value) { FOnWriteRegistroC170 = std::move(Value); }

// C460 has this single event, without a before or after partner.
void TEventsBloco_C::SetOnWriteRegistroC460(TWriteRegistroEvent Value) { FOnWriteRegistroC460 = std::move(Value); }

void TEventsBloco_C::SetOnWriteRegistroC470(TWriteRegistroEvent Value) { FOnWriteRegistroC470 = std::move(Value); }

void TEventsBloco_C::SetOnWriteRegistroC510(TWriteRegistroEvent Value) { FOnWriteRegistroC510 = std::move(Value); }

void TEventsBloco_C::SetOnAfterWriteRegistroC111(TWriteRegistroEvent Value) { FOnAfterWriteRegistroC111 = std::move(Value); }

void TEventsBloco_C::SetOnAfterWriteRegistroC120(TWriteRegistroEvent Value) { FOnAfterWriteRegistroC120 = std::move(Value); }

void TEventsBloco_C::SetOnAfterWriteRegistroC170(TWriteRegistroEvent Value) { FOnAfterWriteRegistroC170 = std::move(Value); }

void TEventsBloco_C::SetOnAfterWriteRegistroC470(TWriteRegistroEvent Value) { FOnAfterWriteRegistroC470 = std::move(Value); }

void TEventsBloco_C::SetOnAfterWriteRegistroC510(TWriteRegistroEvent Value) { FOnAfterWriteRegistroC510 = std::move(Value); }

}  // namespace sped
