/*
 * say writes a prefixed line to stderr. tell adds a critical box where boxes_can_be_answered,
 * judged by the platform name. program_message_boxes gives the front end a stderr echo for each
 * prompt, and whether boxes are shown.
 */
#include "app/user_message.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>
#include <string>

#include "base/program_name.h"
#include "runtime/model/runtime.h"

namespace ql::app {

void say(std::string_view text) {
  std::fprintf(stderr, "%s\n", diagnostic(kPanelProgramName, text).c_str());
}

bool boxes_can_be_answered() {
  return QGuiApplication::platformName() != QLatin1String("offscreen");
}

void tell(std::string_view text) {
  say(text);
  if (!boxes_can_be_answered()) return;
  QMessageBox::critical(nullptr, QString::fromUtf8(rt::kApplicationTitle),
                        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

rt::QtFrontEnd::MessageBoxes program_message_boxes() {
  return {.echo = [](std::string_view prompt) { say(prompt); }, .shown = boxes_can_be_answered()};
}

}  // namespace ql::app
