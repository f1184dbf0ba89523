/*
 * Builds the content modules of a pool in memory, one for each entry of contentFileList. packPool
 * finds the entry's question in the bank, has questionDocument or feedbackDocument lay it out as a
 * one-frame document, encodes that and parses the bytes again before keeping them. Both layouts
 * take box sizes and type sizes from text_boxes.h and choose the size through the shared
 * appTextFit.
 */
#include "lumora-pack/module_writer.h"

#include "common/page_geometry.h"
#include "common/theme.h"
#include "content/content_encoder.h"
#include "content/content_parser.h"
#include "lumora-pack/text_boxes.h"
#include "lumora-pack/text_fit.h"
#include "pools/page_table.h"

namespace lumora::pack {
namespace {

using content::Node;
using content::NodeKind;

inline constexpr double FeedbackRadius = 12;
inline constexpr const char* TabText = "Explanation";

// sizes must hold at least one value, largest first: fitSize returns the first that fits, and the
// fallback reads the last.
Node textNode(std::string name, const std::string& text, double x, double y, double w, double h, bool bold,
              const std::vector<double>& sizes) {
  Node n;
  n.kind = NodeKind::Text;
  n.name = std::move(name);
  n.x = x;
  n.y = y;
  n.width = w;
  n.height = h;
  n.text = text;
  n.bold = bold;
  // The check refuses a text that fits at none of the sizes, so the smallest
  // is only taken for a bank packed without it.
  n.size = appTextFit().fitSize(text, w, h, bold, sizes).value_or(sizes.back());
  n.colour = theme::Ink;
  n.wrap = true;
  n.middle = true;
  return n;
}

// A one-frame timeline that stops on its frame, labelled for whoever reads the file.
content::Document stillDocument(const std::string& label) {
  content::Document d;
  d.frames = 1;
  d.labels[label] = 1;
  d.actions.push_back({1, content::ActionKind::Stop, 0, ""});
  return d;
}

}  // namespace

content::Document questionDocument(const BankQuestion& q, int optionCount) {
  auto d = stillDocument("question");
  const TextBox& qb = questionBox();
  d.nodes.push_back(
      textNode("questionText", q.question, page::QuestionX, page::QuestionY, qb.width, qb.height, qb.bold, qb.sizes));
  // The node's number follows the order in the bank, while its row comes from page::optionRow, so
  // the two need not agree. The second bound keeps a question with fewer options than its page
  // from being read past its end.
  for (int k = 1; k <= optionCount && k <= static_cast<int>(q.options.size()); ++k) {
    double y = page::rowY(page::optionRow(q.number, k, optionCount));
    double x = page::RowX + page::LabelInsetX;
    const TextBox& ob = optionBox();
    d.nodes.push_back(
        textNode("optionText" + std::to_string(k), q.options[k - 1], x, y, ob.width, ob.height, ob.bold, ob.sizes));
  }
  // Done once all nodes are in, so that each lasts to the document's final frame.
  for (auto& n : d.nodes) n.lastFrame = d.frames;
  return d;
}

content::Document feedbackDocument(const BankQuestion& q) {
  auto d = stillDocument("feedback");
  Node panel;
  panel.kind = NodeKind::RoundRect;
  panel.name = "feedbackPanel";
  panel.x = page::FeedbackX;
  panel.y = page::FeedbackY;
  panel.width = page::FeedbackW;
  panel.height = FeedbackPanelH;
  panel.radius = FeedbackRadius;
  panel.fill = theme::Panel;
  panel.stroke = theme::Neutral;
  panel.strokeWidth = 3;
  d.nodes.push_back(panel);
  Node tab;
  tab.kind = NodeKind::RoundRect;
  tab.name = "feedbackTab";
  tab.x = page::FeedbackX + TabX;
  // Centres the tab on the panel's top edge: with TabH 34, 17 units lie above it and 17 below.
  // FeedbackTextTop adds the padding of 8 to that lower half, so the explanation starts 25 below
  // the edge.
  tab.y = page::FeedbackY - TabH / 2;
  tab.width = TabW;
  tab.height = TabH;
  tab.radius = TabH / 2;
  tab.fill = theme::Neutral;
  d.nodes.push_back(tab);
  // Uses the tab's own rectangle, with TabSize as the only choice, so the label has that size
  // whatever the fit says.
  Node tabText = textNode("feedbackTabText", TabText, tab.x, tab.y, TabW, TabH, true, {TabSize});
  tabText.colour = theme::InkOnDark;
  tabText.align = TextField::Align::Centre;
  tabText.wrap = false;
  d.nodes.push_back(tabText);
  const TextBox& fb = feedbackBox();
  d.nodes.push_back(textNode("feedbackText", q.feedback.value_or(""), page::FeedbackX + FeedbackPadX,
                             page::FeedbackY + FeedbackTextTop, fb.width, fb.height, fb.bold, fb.sizes));
  for (auto& n : d.nodes) n.lastFrame = d.frames;
  return d;
}

std::optional<std::vector<PackedFile>> packPool(const SubjectTerm& term, const Bank& bank, std::string& why) {
  std::vector<PackedFile> out;
  for (const auto& file : contentFileList(term)) {
    const BankQuestion* q = nullptr;
    // There is no break, so the last question with the number would win; a checked bank holds each
    // number once.
    for (const auto& candidate : bank.questions)
      if (candidate.number == file.question) q = &candidate;
    if (!q) {
      why = std::string(term.serverFolder) + " " + file.name() + ": not in the bank";
      return std::nullopt;
    }
    // The option count comes from the page table, not from the bank, because the rows depend on
    // the page's layout.
    auto doc = file.feedback ? feedbackDocument(*q) : questionDocument(*q, pageRow(term, file.question).optionCount);
    Bytes bytes = content::encodeDocument(doc);
    std::string refused;
    // Parsing here brings a refusal out while packing, before the caller has written any file. The
    // first refusal ends the pool, and no partial list is returned.
    if (!content::parseDocument(bytes, refused)) {
      why = std::string(term.serverFolder) + " " + file.name() + ": the app would refuse the module: " + refused;
      return std::nullopt;
    }
    out.push_back({file, std::move(bytes)});
  }
  return out;
}

}  // namespace lumora::pack
