# shellcheck shell=bash disable=SC2154
# Sourced by the Wine desktop tests: a skinned window's picture on the screen against its skin.
# The sourcing script sets work (a scratch folder), left and top (the window's screen place),
# backdrop ("r g b" of what lies beneath) and the helpers of wine_desktop.sh (run_probe).

# composed_check SKIN WINDOW COMPANION: the screenshot of the window against the skin composed
# over the backdrop by the skin's own alpha, where no control lies (the buttons draw their own
# images, the companion its controls): transparent pixels must show the backdrop, opaque ones the
# skin, the half-transparent ones their blend.
composed_check() {
    local skin=$1 w h rects l t r b draw=""
    read -r w h < <(identify -format "%w %h" "$skin")
    import -window root "$work/shot.png" || return 1
    convert "$work/shot.png" -crop "${w}x$h+$left+$top" +repage "$work/window.png"
    convert -size "${w}x$h" "xc:rgb(${backdrop// /,})" "$skin" -composite "$work/expected.png"
    # White where the screenshot is off the expected picture by more than 3 levels in a channel.
    convert "$work/window.png" "$work/expected.png" -compose difference -composite -separate \
        -evaluate-sequence max -threshold 1.2% "$work/off.png"
    rects=$( (run_probe children "$2"; run_probe children "$3") | awk '$6 == 1 {print $2, $3, $4, $5}')
    while read -r l t r b; do
        [ -n "$l" ] && draw="$draw rectangle $((l - left)),$((t - top)),$((r - left - 1)),$((b - top - 1))"
    done <<<"$rects"
    convert "$skin" -alpha extract "$work/alpha.png"
    local kind total off fraction ok=0
    for kind in transparent opaque blended; do
        case $kind in
            transparent) convert "$work/alpha.png" -threshold 0 -negate "$work/mask.png" ;;
            opaque) convert "$work/alpha.png" -threshold 99.9% "$work/mask.png" ;;
            blended) convert "$work/alpha.png" \( +clone -threshold 0 \) \
                \( -clone 0 -threshold 99.9% -negate \) -delete 0 -compose multiply -composite \
                "$work/mask.png" ;;
        esac
        [ -n "$draw" ] && convert "$work/mask.png" -fill black -draw "$draw" "$work/mask.png"
        total=$(convert "$work/mask.png" -format "%[fx:int(mean*w*h+.5)]" info:)
        off=$(convert "$work/off.png" "$work/mask.png" -compose multiply -composite \
            -format "%[fx:int(mean*w*h+.5)]" info:)
        fraction=$(awk -v o="$off" -v t="$total" 'BEGIN { printf "%.4f", t ? o / t : 1 }')
        echo "  $kind pixels outside the controls: $total, off the expected picture: $off ($fraction)"
        # A pixel or two of rounding at the edges of the controls at most.
        awk -v f="$fraction" -v t="$total" 'BEGIN { exit !(t > 100 && f < 0.002) }' || ok=1
    done
    return $ok
}
no_key_colour() {
    local keyed
    keyed=$(convert "$work/window.png" -fill black +opaque "#00ff00" -fill white -opaque "#00ff00" \
        -format "%[fx:int(mean*w*h+.5)]" info:)
    echo "  pixels of the key colour: $keyed"
    [ "$keyed" = 0 ]
}
