#pragma once
// A check list whose lines are colour swatches: each line shows a check box and a rectangle
// filled with the line's colour (its item data, an RGB value with red in the low byte). The
// selection-mask colours page lists the basic colours in it. The item rules are plain code
// (ColorCheckItems); the list box only draws them and turns clicks and Space into toggles.

#include <cstdint>
#include <string>
#include <vector>

#include <wx/vlbox.h>

// The swatch colour of a line: its own colour, or the button-face colour when the list is
// disabled. Selection never changes it.
uint32_t ColorCheckSwatch(uint32_t itemColor, bool enabled, uint32_t buttonFace);

class ColorCheckItems {
public:
  // Appends a line (the text is for sorting and accessibility only, never drawn); returns its
  // index.
  int AddItem(const std::string &text, uint32_t color);
  int GetCount() const { return int(items_.size()); }
  // The colour of a line; 0 for an index outside the list.
  uint32_t GetColor(int index) const;
  const std::string &GetText(int index) const;
  // Check state; nothing for an index outside the list.
  bool IsChecked(int index) const;
  void Check(int index, bool checked);
  void Toggle(int index) { Check(index, !IsChecked(index)); }

private:
  struct Item {
    std::string text;
    uint32_t color;
    bool checked;
  };
  std::vector<Item> items_;
};

class CColorCheckListBox : public wxVListBox {
public:
  CColorCheckListBox(wxWindow *parent, wxWindowID id, const wxPoint &pos = wxDefaultPosition,
                     const wxSize &size = wxDefaultSize, long style = 0);

  // Appends a line; returns its index.
  int AddItem(const std::string &text, uint32_t color);
  ColorCheckItems &Items() { return items_; }
  const ColorCheckItems &Items() const { return items_; }
  bool IsChecked(int index) const { return items_.IsChecked(index); }
  void Check(int index, bool checked);

  // Draws line n into the rectangle (check box, then the swatch right of it).
  void DrawLine(wxDC &dc, const wxRect &rect, size_t n) const;
  // The rectangle of the swatch within a line's rectangle.
  wxRect SwatchRect(const wxRect &line) const;

protected:
  void OnDrawItem(wxDC &dc, const wxRect &rect, size_t n) const override;
  void OnDrawBackground(wxDC &dc, const wxRect &rect, size_t n) const override;
  wxCoord OnMeasureItem(size_t n) const override;

private:
  void OnLeftDown(wxMouseEvent &event);
  void OnKey(wxKeyEvent &event);
  wxSize CheckSize() const;

  ColorCheckItems items_;
};
