/*
 * Makes messages from the catalog's templates and gives their text back in either language.
 */
#include "core/message.h"

namespace vivivav {

std::string Message::TextIn(Language lang) const {
  if (lang == Language::Japanese) return text;
  return FillTemplate(KindOf(id).en, args);
}

Message MakeMessage(MessageId id, std::vector<std::string> args, MessagePlace place) {
  Message m;
  m.id = id;
  m.text = FillTemplate(KindOf(id).ja, args);
  // Moved only after FillTemplate has read the arguments.
  m.args = std::move(args);
  // Added even when the place is empty, so First() is not null for a message made here.
  m.places.push_back(std::move(place));
  return m;
}

std::vector<std::string> TextsOf(const std::vector<Message>& messages) {
  std::vector<std::string> texts;
  texts.reserve(messages.size());
  for (const auto& m : messages) texts.push_back(m.text);
  return texts;
}

}  // namespace vivivav
