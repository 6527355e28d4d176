/*
 * Keeps a card's defects as per-port bit masks and a list of bridges, and passes pin levels
 * through them. add checks each defect with valid and then folds it into one place: the stuck
 * masks of its side, the bridge list, the open-line masks by line pair, the dead DIO inputs, the
 * TC flag or the counter rate. driven and sensed run latch or pin levels through the stuck masks
 * and bridges, each side in its own order. The getters return what add stored.
 */
#include "simulator/defects.h"

namespace ql::sim {

namespace {

bool valid_port(int port) {
  return port >= 0 && port < kPortCount;
}
bool valid_bit(int bit) {
  return bit >= 0 && bit < kBitsPerPort;
}
std::uint8_t bit_mask(int bit) {
  return static_cast<std::uint8_t>(1u << bit);
}

}  // namespace

bool valid(const Defect& defect) {
  switch (defect.kind) {
    case DefectKind::kStuckAt0:
    case DefectKind::kStuckAt1:
    case DefectKind::kOpenLine:
      return valid_port(defect.port) && valid_bit(defect.bit);
    case DefectKind::kBridgeAnd:
    case DefectKind::kBridgeOr:
      return valid_port(defect.port) && valid_bit(defect.bit) && valid_bit(defect.other_bit) &&
             defect.bit != defect.other_bit;
    case DefectKind::kNoDioInterrupt:
      return valid_bit(defect.bit);
    case DefectKind::kCounterFast:
    case DefectKind::kCounterSlow:
      // The rate is stored as 100 plus or minus this value, so 1..99 keeps it between 1 and 199
      // percent.
      return defect.percent >= 1 && defect.percent <= 99;
    case DefectKind::kNoTcInterrupt:
      return true;
  }
  // Reached only for a kind value outside the listed enumerators.
  return false;
}

bool CardDefects::add(const Defect& defect) {
  if (!valid(defect)) return false;
  const std::uint8_t mask = bit_mask(defect.bit);
  StuckBits& stuck = defect.side == Side::kOutput ? output_stuck_ : input_stuck_;
  switch (defect.kind) {
    case DefectKind::kStuckAt0:
      // The other mask is cleared first, so at0 and at1 never both hold a bit of a port, and a
      // later stuck-at on a point replaces an earlier one.
      stuck.at1[defect.port] &= static_cast<std::uint8_t>(~mask);
      stuck.at0[defect.port] |= mask;
      break;
    case DefectKind::kStuckAt1:
      stuck.at0[defect.port] &= static_cast<std::uint8_t>(~mask);
      stuck.at1[defect.port] |= mask;
      break;
    case DefectKind::kBridgeAnd:
    case DefectKind::kBridgeOr:
      bridges_.push_back(Bridge{defect.side, defect.port,
                                static_cast<std::uint8_t>(mask | bit_mask(defect.other_bit)),
                                defect.kind == DefectKind::kBridgeAnd});
      break;
    case DefectKind::kOpenLine:
      // Ports p and p + kPortPairs share one entry, so an open line named at either end cuts the
      // same line: for example, port 4 bit 2 sets bit 2 of entry 1, the same as port 1 bit 2.
      open_lines_[defect.port % kPortPairs] |= mask;
      break;
    case DefectKind::kNoDioInterrupt:
      dead_dio_inputs_ |= mask;
      break;
    case DefectKind::kCounterFast:
      // A later rate replaces an earlier one. For example, percent 5 gives 105 here and 95 for
      // kCounterSlow.
      counter_rate_percent_ = 100 + defect.percent;
      break;
    case DefectKind::kCounterSlow:
      counter_rate_percent_ = 100 - defect.percent;
      break;
    case DefectKind::kNoTcInterrupt:
      tc_interrupt_dead_ = true;
      break;
  }
  return true;
}

std::uint8_t CardDefects::StuckBits::apply(int port, std::uint8_t levels) const {
  // at0 clears bits and at1 sets them; add keeps the two masks apart, so the order does not
  // matter. For example, levels 0b1010 with at0 0b0010 and at1 0b0001 give 0b1001.
  return static_cast<std::uint8_t>((levels & ~at0[port]) | at1[port]);
}

std::uint8_t CardDefects::apply_bridges(const std::vector<Bridge>& bridges, Side side, int port,
                                        std::uint8_t levels) {
  for (const Bridge& bridge : bridges) {
    if (bridge.side != side || bridge.port != port) continue;
    const std::uint8_t both = levels & bridge.bits;
    // Wired-AND drives both bits high only when both are high, and wired-OR when either is. For
    // example, a wired-AND on bits 0b0011 with levels 0b0001 leaves both low. Bridges apply in the
    // order added, so a later bridge sees an earlier one's result.
    const bool high = bridge.wired_and ? both == bridge.bits : both != 0;
    levels = static_cast<std::uint8_t>(high ? levels | bridge.bits : levels & ~bridge.bits);
  }
  return levels;
}

std::uint8_t CardDefects::driven(int port, std::uint8_t latch) const {
  // Stuck drivers act on the latch first and bridges second, so a bridge spreads a stuck level to
  // its partner bit.
  return apply_bridges(bridges_, Side::kOutput, port, output_stuck_.apply(port, latch));
}

std::uint8_t CardDefects::open_bits(int port) const {
  return open_lines_[port % kPortPairs];
}

std::uint8_t CardDefects::sensed(int port, std::uint8_t pins) const {
  // Input side in the opposite order: bridges join the pins first and stuck stages act last, so a
  // stuck input stage wins over a bridge.
  return input_stuck_.apply(port, apply_bridges(bridges_, Side::kInput, port, pins));
}

}  // namespace ql::sim
