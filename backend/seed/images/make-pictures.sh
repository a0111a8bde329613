#!/bin/sh
# Draws the demo's group and banner pictures (flat shapes) as SVG. The back-end serves a seed's "x.png"
# from "x.svg" when there is no PNG of that name.
set -eu
cd "$(dirname "$0")"
mkdir -p groups banners
doll() { # file, background, body colour, ear colour
  cat > "$1.svg" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" width="340" height="255" viewBox="0 0 340 255">
<rect width="340" height="255" fill="$2"/>
<circle cx="60" cy="50" r="22" fill="#ffffff" opacity="0.35"/><circle cx="290" cy="200" r="30" fill="#ffffff" opacity="0.3"/>
<ellipse cx="170" cy="200" rx="70" ry="45" fill="$3"/>
<circle cx="170" cy="120" r="62" fill="$3"/>
<ellipse cx="122" cy="62" rx="16" ry="34" fill="$4"/><ellipse cx="218" cy="62" rx="16" ry="34" fill="$4"/>
<circle cx="148" cy="112" r="9" fill="#333333"/><circle cx="192" cy="112" r="9" fill="#333333"/>
<circle cx="151" cy="109" r="3" fill="#ffffff"/><circle cx="195" cy="109" r="3" fill="#ffffff"/>
<circle cx="132" cy="138" r="11" fill="#ff7c64" opacity="0.7"/><circle cx="208" cy="138" r="11" fill="#ff7c64" opacity="0.7"/>
<path d="M158 140 Q170 152 182 140" stroke="#333333" stroke-width="4" fill="none"/>
</svg>
SVG
}
doll groups/101 "#ffe9a8" "#ffd43b" "#f08c00"
doll groups/102 "#d0ebff" "#ffe066" "#fab005"
doll groups/103 "#c5f6fa" "#4dabf7" "#1c7ed6"
banner() { # file, colour from, colour to, accent
  cat > "$1.svg" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" width="730" height="264" viewBox="0 0 730 264">
<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="$2"/><stop offset="1" stop-color="$3"/></linearGradient></defs>
<rect width="730" height="264" rx="16" fill="url(#g)"/>
<circle cx="600" cy="132" r="90" fill="#ffffff" opacity="0.25"/><circle cx="600" cy="132" r="56" fill="$4"/>
<rect x="60" y="80" width="380" height="34" rx="17" fill="#ffffff" opacity="0.85"/>
<rect x="60" y="136" width="260" height="26" rx="13" fill="#ffffff" opacity="0.6"/>
<rect x="60" y="180" width="160" height="26" rx="13" fill="#ffffff" opacity="0.45"/>
</svg>
SVG
}
banner banners/1 "#ff8e6e" "#ff5a5f" "#ffd43b"
banner banners/2 "#845ef7" "#5c7cfa" "#ffe066"
banner banners/3 "#20c997" "#38d9a9" "#ffffff"
banner banners/4 "#ff922b" "#f76707" "#fff3bf"
