#include "ui/style.h"

namespace tovrik::launcher {

void applyStyle() {
  ImGui::StyleColorsDark();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowPadding = ImVec2(20, 18);
  style.WindowRounding = 18;
  style.WindowBorderSize = 0;
  style.ChildRounding = 16;
  style.ChildBorderSize = 2;
  style.PopupRounding = 14;
  style.PopupBorderSize = 2;
  style.FramePadding = ImVec2(16, 9);
  style.FrameRounding = 14;
  style.FrameBorderSize = 2;
  style.ItemSpacing = ImVec2(12, 12);
  style.ScrollbarSize = 14;
  style.ScrollbarRounding = 14;
  style.GrabRounding = 14;
  style.TabRounding = 14;

  ImVec4* colours = style.Colors;
  colours[ImGuiCol_Text] = ImVec4(1.00f, 0.63f, 0.16f, 1.00f);
  // Hints in empty fields and disabled labels: the palette's quiet grey, 4.5:1 on the fields.
  colours[ImGuiCol_TextDisabled] = palette::quiet;
  // Panels let little of a bright picture through, so that their texts keep 4.5:1.
  colours[ImGuiCol_WindowBg] = ImVec4(0.04f, 0.14f, 0.06f, 0.00f);
  colours[ImGuiCol_ChildBg] = ImVec4(0.03f, 0.12f, 0.05f, 0.90f);
  colours[ImGuiCol_PopupBg] = ImVec4(0.04f, 0.15f, 0.06f, 0.97f);
  colours[ImGuiCol_Border] = ImVec4(0.94f, 0.53f, 0.08f, 0.85f);
  colours[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  colours[ImGuiCol_FrameBg] = ImVec4(0.06f, 0.22f, 0.09f, 0.90f);
  // A field or closed list with the focus or the pointer is a darker green than ImGui's light
  // greens, dark enough for its orange text (4.5:1 or more).
  colours[ImGuiCol_FrameBgHovered] = ImVec4(0.08f, 0.27f, 0.11f, 1.00f);
  colours[ImGuiCol_FrameBgActive] = ImVec4(0.09f, 0.30f, 0.12f, 1.00f);
  colours[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0.15f);
  colours[ImGuiCol_ScrollbarGrab] = ImVec4(0.24f, 0.60f, 0.26f, 1.00f);
  colours[ImGuiCol_ScrollbarGrabHovered] = ImVec4(0.36f, 0.76f, 0.34f, 1.00f);
  colours[ImGuiCol_ScrollbarGrabActive] = ImVec4(0.13f, 0.38f, 0.16f, 1.00f);
  colours[ImGuiCol_CheckMark] = ImVec4(1.00f, 0.63f, 0.16f, 1.00f);
  colours[ImGuiCol_SliderGrab] = ImVec4(0.94f, 0.53f, 0.08f, 1.00f);
  colours[ImGuiCol_SliderGrabActive] = ImVec4(1.00f, 0.63f, 0.16f, 1.00f);
  colours[ImGuiCol_Button] = ImVec4(0.24f, 0.60f, 0.26f, 1.00f);
  colours[ImGuiCol_ButtonHovered] = ImVec4(0.36f, 0.76f, 0.34f, 1.00f);
  colours[ImGuiCol_ButtonActive] = ImVec4(0.13f, 0.38f, 0.16f, 1.00f);
  // An open list's entries keep their orange text readable in every state: the chosen entry
  // (Header, its text cream where the launcher draws the list) and the highlighted one are deep
  // greens, the highlighted one lighter and ringed.
  colours[ImGuiCol_Header] = ImVec4(0.06f, 0.24f, 0.09f, 1.00f);
  colours[ImGuiCol_HeaderHovered] = ImVec4(0.09f, 0.30f, 0.12f, 1.00f);
  colours[ImGuiCol_HeaderActive] = ImVec4(0.09f, 0.30f, 0.12f, 1.00f);
  colours[ImGuiCol_Separator] = ImVec4(0.94f, 0.53f, 0.08f, 0.45f);
  colours[ImGuiCol_TabHovered] = ImVec4(0.36f, 0.76f, 0.34f, 1.00f);
  colours[ImGuiCol_Tab] = ImVec4(0.24f, 0.60f, 0.26f, 0.55f);
  // ImGui 1.86 names: TabActive is the selected tab, NavHighlight the navigation cursor. The
  // cursor is cream like the launcher's own focus ring: orange would vanish against the orange
  // borders of the fields and boxes it surrounds.
  colours[ImGuiCol_TabActive] = ImVec4(0.24f, 0.60f, 0.26f, 1.00f);
  colours[ImGuiCol_NavHighlight] = ImVec4(1.00f, 0.93f, 0.80f, 1.00f);
}

}  // namespace tovrik::launcher
