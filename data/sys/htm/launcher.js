// The launcher reads what the user typed from the page source: each input
// "x" keeps a hidden element <p id="x_t"> up to date with its value
// (check boxes as "true"/"false"). Text goes in as text, never as markup.
function glxBind(id) {
    var input = document.getElementById(id);
    var value = document.getElementById(id + '_t');
    if (!input || !value) return;
    var sync = function () {
        value.textContent = input.type === 'checkbox' ? (input.checked ? 'true' : 'false') : input.value;
    };
    input.addEventListener('input', sync);
    input.addEventListener('change', sync);
    sync();
}

// Asks the launcher for an action: it cancels this navigation and acts.
function glxAsk(marker) {
    document.location.href = 'setup' + marker;
    return false;
}
